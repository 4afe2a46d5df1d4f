#!/usr/bin/env bash
# The wallpaper calendar when the session ends under it, one row of the
# table per run. Started as a user starts it (a fresh home, its first
# start's question declined) on a display of its own with a tray, in
# private namespaces.
# With the journal and a quick note open and typed into:
#   term, hup, int  the program gets that signal, as from a desktop (or a
#                   terminal) ending the session;
#   display         the X server it shows on ends;
#   twice           two SIGTERMs 1 ms apart;
#   full            the data folder (a small tmpfs) is full, then SIGTERM;
#   full-state      the same with the state folder on the data folder's
#                   disk: the notes go to /var/tmp (a tmpfs of the test's
#                   namespace), which a logout and a reboot leave alone;
#   full-lasting    the same with /var/tmp full too: the notes go to the
#                   runtime folder, which the logout empties, so stderr
#                   holds their texts as well.
# The rows settings-, strip- and box- followed by term, hup or display end
# the session that way with the journal typed into and, in front of it:
#   settings        the settings dialog with an option changed (random
#                   order on), which its Close would keep: it is kept,
#                   and no page is drawn for a desktop that goes (a 4K
#                   page drawn and written held the end for seconds);
#   strip           the photo strip;
#   box             the quick note typed into under a failing check's
#                   answer.
# The program ends by itself (waited for, never timed): with 0, each
# text in its stored file and the settings written whole; in the rows
# "full" with a failure code, the texts kept in a file of their own (mode
# 0600) that its stderr names, no word of a window left open, and its
# next start offers them back: put back, they are in their stored files.
# No replaced file's temporary is left. Every end writes the
# start-at-logon entry ("Run at Startup" is on by default).
# A second start that gets SIGTERM while it starts, once it has reached a
# step of its start, each found by what the program shows of itself:
#   start-launch    at the launch: blocked across exec, left pending until
#                   the first line of main catches the session's signals
#                   and lets it through;
#   start-caught    once it catches it (SigCgt in /proc): before its
#                   display and unit list;
#   start-instance  once it holds its instance (the socket file): before
#                   its first window, its settings and its message loop;
#   start-window    once its first window, the tray icon, is there: in the
#                   loop, while the rest of its start runs.
# It ends by itself with 0 and the settings whole. No row sends it
# earlier: before main installs the handler (while the loader, the
# sanitizer's start and the static constructors run) the signal takes its
# default action, which no program can keep it from.
#   session-end.sh SOURCE_DIR BUILD_DIR ROW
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

# A row "scene-end" ends the session that way over the scene's window.
scene=
case $end in
settings-* | strip-* | box-*) scene=${end%%-*} end=${end#*-} ;;
esac
if [ "$scene" = box ]; then
  mkdir -p "$work/bin" "$work/out"
  hosts_for lumeno.invalid content check editions toc >"$work/hosts"
  start_content_server "$work/hosts"
  echo failing >"$work/server-mode"
fi
start_display 1280x800 tray
fresh_home lumeno
data=$XDG_DATA_HOME/Quorvale/Desktop
autostart=$XDG_CONFIG_HOME/autostart/Lumenova_-_Wallpaper_Calendar.desktop
case $end in
full*)
  # Room for the first start's files and little more.
  mount -t tmpfs -o size=48m,mode=0700 tmpfs "$XDG_DATA_HOME" 2>/dev/null ||
    { echo "no tmpfs can be mounted here: skipped"; exit 77; }
  ;;
esac
case $end in
full-state | full-lasting)
  # The state folder on the data folder's disk, and a /var/tmp of the
  # test's own (another file system, as it often is).
  export XDG_STATE_HOME=$XDG_DATA_HOME/state
  mount -t tmpfs -o size=4m,mode=1777 tmpfs /var/tmp ||
    fail "no tmpfs could be mounted on /var/tmp"
  ;;
esac

# Starts the program as a desktop does (the three signals at their default
# actions, though a shell's background job ignores SIGINT), its output in
# the log. pid is the program; launcher answers with the program's exit
# code (128 + the signal that ended it). "launch pending" sends SIGTERM
# before the program runs its first instruction: blocked across exec (the
# loader could take it no other way), it waits for the program to let it
# through.
launch() {
  rm -f "$work/pid"
  python3 - "$work/pid" "$program" "${1:-}" >>"$log" 2>&1 <<'PY' &
import os, signal, sys
pid_file, program, pending = sys.argv[1], sys.argv[2], sys.argv[3] == "pending"
ends = {signal.SIGTERM, signal.SIGHUP, signal.SIGINT}
pid = os.posix_spawn(program, [program], os.environ, setsigdef=ends, setsigmask=ends if pending else ())
if pending:
    os.kill(pid, signal.SIGTERM)
with open(pid_file + ".new", "w") as f:
    f.write(str(pid))
os.rename(pid_file + ".new", pid_file)
_, status = os.waitpid(pid, 0)
sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
PY
  launcher=$!
  session_pids+=($launcher)
  until_ok $event_wait test -s "$work/pid" || fail "the program did not start"
  pid=$(cat "$work/pid")
  session_pids+=($pid)
}
# The program ends by itself, waited for up to $1 tries 0.1 s apart (a
# hang's bound, not a time it must keep: a sanitizer's exit may take
# seconds on a busy machine); code is its exit code.
ended() {
  until_ok "$1" sh -c "! kill -0 $launcher 2>/dev/null || grep -q '^State:.*zombie' /proc/$launcher/status" ||
    fail "the program did not end"
  code=0
  wait "$launcher" || code=$?
}
# The first start up: the tray icon docked, the settings written, the
# first start's offer of the editions (a box captioned with the title)
# declined with Escape.
first_start_up() {
  until_ok $event_wait icon_window || fail "the tray icon never docked"
  icon=$(icon_window)
  until_ok $event_wait test -s "$data/lumeno.ini" || fail "no settings file"
  local box
  box=$(wait_window '^Lumenova - Wallpaper Calendar$')
  keys_to "$box" Escape
  wait_gone '^Lumenova - Wallpaper Calendar$'
  must_live start
}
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
for path in folder.rglob("*"):
    if path.is_file() and any(text in s or text.decode().encode("utf-16-le") in s for s in streams(path.read_bytes())):
        sys.exit(0)
sys.exit(1)
PY
}
# The settings file (XML, compressed) reads whole, with the same settings
# as the copy $1.
settings_whole() {
  python3 - "$data/lumeno.ini" "$1" <<'PY'
import pathlib, sys, zlib, xml.etree.ElementTree as ET
def names(path):
    data = pathlib.Path(path).read_bytes()
    if data[:1] != b"<":
        data = zlib.decompress(data)
    return sorted(e.tag for e in ET.fromstring(data).iter())
sys.exit(0 if names(sys.argv[1]) == names(sys.argv[2]) else 1)
PY
}

launch
first_start_up

case $end in
start-*)
  kill -TERM "$pid"
  ended $event_wait
  [ "$code" -eq 0 ] || fail "the first start ended with code $code"
  cp "$data/lumeno.ini" "$work/ini.before"
  rm -f "$autostart"
  step=${end#start-}
  if [ "$step" = launch ]; then
    launch pending
  else
    launch
    case $step in
    caught) until_ok $event_wait catches "$pid" 15 || fail "the program never caught SIGTERM" ;;
    instance) until_ok $event_wait compgen -G "$XDG_RUNTIME_DIR/quorvale/*.sock" || fail "the program never held its instance" ;;
    window) until_ok $event_wait icon_window || fail "the tray icon never came" ;;
    *) fail "no such step of the start: $step" ;;
    esac
    kill -TERM "$pid"
  fi
  ended $event_wait
  [ "$code" -eq 0 ] || fail "a SIGTERM at the step \"$step\" of the start ended the program with code $code"
  settings_whole "$work/ini.before" || fail "the settings file is not whole"
  [ -s "$autostart" ] || fail "no start-at-logon entry"
  echo "$tour_name: ended with 0, the settings whole"
  exit 0
  ;;
esac

# The settings file's XML, uncompressed, to $1.
settings_xml() {
  python3 - "$data/lumeno.ini" "$1" <<'PY'
import pathlib, sys, zlib
data = pathlib.Path(sys.argv[1]).read_bytes()
pathlib.Path(sys.argv[2]).write_bytes(data if data[:1] == b"<" else zlib.decompress(data))
PY
}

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
note=
case $scene in
settings)
  # An option changed and the dialog left open: its one way out is Close,
  # which keeps what was changed.
  menu_item 13
  w=$(wait_window '^Lumenova - Wallpaper Calendar$')
  settings_xml "$work/xml.before"
  click_in "$w" 28 209
  shot "$w" "$tour_name"
  ;;
strip)
  xdotool mousemove $((920 + 36 * 8)) 767 click 1
  shot "$(wait_window '^Lumenova - Wallpaper Calendar $')" "$tour_name"
  ;;
*)
  note="Quick note $end"
  menu_item 79
  w=$(wait_window '^Quick Note$')
  typed "$w" 200 150 "$note"
  if [ "$scene" = box ]; then
    # A failing check's answer, a box over the note.
    menu_item 322
    until_ok $event_wait sh -c "[ \$(xdotool search --onlyvisible --name '^Lumenova - Wallpaper Calendar\$' | wc -l) -ge 1 ]" ||
      fail "no box over the quick note"
    shot_screen "$tour_name"
  fi
  ;;
esac
must_live typing

# Every page of a tmpfs taken: any write there fails with ENOSPC.
fill() {
  dd if=/dev/zero of="$1/filler" bs=1M 2>/dev/null || true
  dd if=/dev/zero of="$1/filler-pages" bs=4k 2>/dev/null || true
}
case $end in
full*)
  fill "$XDG_DATA_HOME"
  [ "$end" != full-lasting ] || fill /var/tmp
  must_live "the data folder filled"
  ;;
esac

touch "$work/before-end"
cp "$data/lumeno.ini" "$work/ini.before"
rm -f "$autostart"
case $end in
term | full*) kill -TERM "$pid" ;;
hup) kill -HUP "$pid" ;;
int) kill -INT "$pid" ;;
display) kill -TERM "$display_pid" ;;
twice) python3 -c 'import os, sys, time; p = int(sys.argv[1]); os.kill(p, 15); time.sleep(0.001); os.kill(p, 15)' "$pid" ;;
*) fail "no such end: $end" ;;
esac
ended $event_wait
[ -s "$autostart" ] || fail "the session's end wrote no start-at-logon entry"

if [ "${end#full}" = "$end" ]; then
  [ "$code" -eq 0 ] || fail "the program ended with code $code"
  holds "$data/Calendars" "Journal line $end" || fail "the journal's text was not stored"
  [ -z "$note" ] || holds "$data/Calendars" "$note" || fail "the quick note's text was not stored"
  [ "$data/lumeno.ini" -nt "$work/before-end" ] || fail "the settings were not saved"
  settings_whole "$work/ini.before" || fail "the settings file is not whole"
  if [ "$scene" = settings ]; then
    settings_xml "$work/xml.after"
    grep -q '<p name="RandomImages">False</p>' "$work/xml.before" || fail "random order was on before the change"
    grep -q '<p name="RandomImages">True</p>' "$work/xml.after" || fail "the open settings' change was not kept"
    [ ! "$data/wallpaper0.bmp" -nt "$work/before-end" ] || fail "the session's end drew a page nobody sees"
  fi
  leftover=$(find "$data" -name '*.~*')
  [ -z "$leftover" ] || fail "a temporary file was left: $leftover"
  echo "$tour_name: stored and ended with 0"
  exit 0
fi

# The full data folder: a failure code, the texts kept where stderr says:
# the first place that took them of the state folder, /var/tmp (both
# outlast a logout and a reboot), the runtime folder; from a place the
# logout empties, stderr holds the texts too.
[ "$code" -ne 0 ] || fail "the program ended with 0 though it could not store the notes"
kept=$(sed -n 's/^lumeno: the notes the data folder could not take are kept in //p' "$log" | tail -n 1)
[ -n "$kept" ] || fail "stderr names no file of kept notes"
case $end in
full) place=$HOME/.local/state/lumeno/ ;;
full-state) place=/var/tmp/ ;;
full-lasting) place=$XDG_RUNTIME_DIR/ ;;
esac
case $kept in "$place"*) ;; *) fail "the notes were kept in $kept, not in $place" ;; esac
[ "$(stat -c %a "$kept")" = 600 ] || fail "the kept notes' file has mode $(stat -c %a "$kept")"
grep -qF "Journal line $end" "$kept" || fail "the journal's text is not in $kept"
grep -qF "Quick note $end" "$kept" || fail "the quick note's text is not in $kept"
if [ "$end" = full-lasting ]; then
  grep -qF "Journal line $end" "$log" || fail "stderr does not hold the journal's text"
  grep -qF "Quick note $end" "$log" || fail "stderr does not hold the quick note's text"
fi
! grep -qF "The window stays open" "$log" || fail "stderr speaks of a window left open while the program ended"
! holds "$data/Calendars" "Quick note $end" || fail "the quick note was stored though the folder was full"
settings_whole "$work/ini.before" || fail "the settings file is not whole after the full folder refused it"

# The next start, with room again, offers them back; Yes (the first of
# the box's two buttons at its bottom right) puts them back.
rm -f "$XDG_DATA_HOME/filler" "$XDG_DATA_HOME/filler-pages" /var/tmp/filler /var/tmp/filler-pages
launch
box=$(wait_window '^Lumenova - Wallpaper Calendar$')
shot "$box" "$tour_name-offer"
size_of "$box"
click_in "$box" $((W - 125)) $((H - 17))
wait_gone '^Lumenova - Wallpaper Calendar$'
# The file goes once every note is back in its place.
until_ok $event_wait test ! -e "$kept" || fail "the kept notes' file stayed after the offer was taken"
holds "$data/Calendars" "Journal line $end" || fail "the journal's text was not put back"
holds "$data/Calendars" "Quick note $end" || fail "the quick note's text was not put back"
until_ok $event_wait icon_window || fail "the tray icon never docked after the offer"
kill -TERM "$pid"
ended $event_wait
[ "$code" -eq 0 ] || fail "the start after the offer ended with code $code"
echo "$tour_name: kept in $kept, put back at the next start"
