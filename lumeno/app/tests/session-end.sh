#!/usr/bin/env bash
# The wallpaper calendar when the session ends under it, one row of the
# table per run: "term", "hup" and "int" send the program that signal, as
# a desktop (or a terminal) ending the session does; "display" ends the X
# server it shows on. Started as a user starts it (a fresh home, its first
# start's question declined) on a display of its own with a tray, in
# private namespaces, with the journal and a quick note open and typed
# into. The program then ends by itself with code 0 within five seconds,
# each text is in its stored file and the settings file was written.
#   session-end.sh SOURCE_DIR BUILD_DIR term|hup|int|display
set -euo pipefail
root=$1
build=$2
end=$3
program=$build/bin/lumeno
tour_name=session-end-$end
pictures=$build/test-pictures
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/lumeno/app/tests/lumeno-session.sh"
begin_tour "$@"

start_display 1280x800 tray
fresh_home lumeno
data=$XDG_DATA_HOME/Quorvale/Desktop

# Not disowned: its exit code is waited for below. A shell's background
# job starts with SIGINT ignored, which the program keeps; a desktop's
# programs start with it at its default.
env --default-signal=INT "$program" >>"$log" 2>&1 &
pid=$!
session_pids+=($pid)
until_ok $event_wait icon_window || fail "the tray icon never docked"
icon=$(icon_window)
until_ok $event_wait test -s "$data/lumeno.ini" || fail "no settings file"
# A first start offers the editions in a message box captioned with the
# program's title: Escape declines.
box=$(wait_window '^Lumenova - Wallpaper Calendar$')
keys_to "$box" Escape
wait_gone '^Lumenova - Wallpaper Calendar$'
must_live start

# The journal (a window beside the others) and then the quick note (a
# modal one), each typed into.
typed() {
  local w=$1 x=$2 y=$3 text=$4
  click_in "$w" "$x" "$y"
  xdotool type --delay 5 "$text"
}
menu_item 57
w=$(wait_window '^Journal$')
size_of "$w"
typed "$w" $((W - 150)) $((H / 2)) "Journal line $end"
menu_item 79
w=$(wait_window '^Quick Note$')
typed "$w" 200 150 "Quick note $end"
must_live typing

touch "$work/before-end"
case $end in
term) kill -TERM "$pid" ;;
hup) kill -HUP "$pid" ;;
int) kill -INT "$pid" ;;
display) kill -TERM "$display_pid" ;;
*) fail "no such end: $end" ;;
esac
# The bound of the check, not a wait for its own sake: the program ends
# as soon as it has stored, long before.
until_ok 50 sh -c "! kill -0 $pid 2>/dev/null || grep -q '^State:.*zombie' /proc/$pid/status" ||
  fail "the program did not end within five seconds of the session's end"
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with code $code"

# The texts are in the stored objects (container files whose groups may be
# compressed: every zlib stream in them is looked into).
holds() {
  python3 - "$1" "$2" <<'PY'
import pathlib, sys, zlib
folder, text = pathlib.Path(sys.argv[1]), sys.argv[2].encode()
def streams(data):
    yield data
    for at in range(len(data) - 1):
        if data[at] == 0x78:
            try:
                yield zlib.decompressobj().decompress(data[at:])
            except zlib.error:
                pass
for path in folder.rglob(sys.argv[3] if len(sys.argv) > 3 else "*"):
    if path.is_file() and any(text in s or text.decode().encode("utf-16-le") in s for s in streams(path.read_bytes())):
        sys.exit(0)
sys.exit(1)
PY
}
holds "$data/Calendars" "Journal line $end" || fail "the journal's text was not stored"
holds "$data/Calendars" "Quick note $end" || fail "the quick note's text was not stored"
[ "$data/lumeno.ini" -nt "$work/before-end" ] || fail "the settings were not saved"
echo "$tour_name: stored and ended with 0"
