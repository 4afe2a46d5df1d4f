#!/usr/bin/env bash
# The recovery wizard on a virtual display with a window manager, driven
# like a user with xdotool: Advanced mode, "Parse existing memory card
# image file" on a card from scripts/make-card-image (the path typed in the
# file chooser), the file types, the scan (the window maximised), Check
# All, Recover, the restore folder typed in the folder dialog, Finish and
# Open Folder (a stub xdg-open). The restored files must have the md5 sums
# of the originals, deleted ones too. A second start ends at once,
# closing the window while a scan runs asks first, and the session's end
# then closes it anyway, saving the settings.
#   drive-wizard.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1
build=$2
program=$build/bin/sorvane
title='^Quorvale Sorvane Recovery$'
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "drive-wizard: $*" >&2
  [ -n "${DISPLAY:-}" ] && xwd -root -silent 2>/dev/null | convert xwd:- "$build/test-pictures/drive-wizard-failure.png" 2>/dev/null || true
  sed 's/^/  program: /' "$work/program.log" >&2 2>/dev/null || true
  exit 1
}
# Every wait asks again until its event, for up to this many seconds: a
# loaded machine makes the steps slower, never the test wrong.
limit=120
# Runs "$@" until it succeeds, 0.2 s apart, for up to $limit seconds.
until_ok() {
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
# Accepts the path typed in the file chooser (its completion may take the
# first Return).
# The window takes clicks again once the program has the chooser's answer:
# the chooser, its child, is gone and reaped (a click before that meets a
# disabled window and is dropped, as a user's would be).
choose() {
  local end=$((SECONDS + limit))
  until until_ok_for 1 no_chooser; do
    [ "$SECONDS" -lt "$end" ] || fail "the file chooser stayed"
    xdotool key Return
  done
  until_ok sh -c "! pgrep -P $run -x zenity" || fail "the program did not take the chooser's answer"
}
# The chooser: zenity's window, found by its class (it has the program's title).
no_chooser() { ! xdotool search --classname '^zenity$' >/dev/null 2>&1; }
# Runs "${@:2}" until it succeeds, up to $1 seconds.
until_ok_for() {
  local end=$((SECONDS + $1))
  until "${@:2}"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
# Alt+F4 to the wizard window, which closes it: pressed as the keyboard
# does, to the active window (keys sent to the window itself stay held
# down when it goes before their release, and the server repeats them).
close_window() {
  timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key alt+F4 2>/dev/null || true
}
windows() { xdotool search --name "$title" 2>/dev/null | wc -l; }
geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# The command bar's Next button, in the bar at the bottom right.
next() {
  geometry
  click $((WIDTH - 212)) $((HEIGHT - 16))
}
is_size() { geometry; [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ]; }
maximised() { xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED_HORZ; }
no_window() { ! xdotool search --name "$1" >/dev/null 2>&1; }
has_window() { xdotool search --name "$1" >/dev/null 2>&1; }

"$root/scripts/make-card-image" "$work/card.bin" >/dev/null
mkdir -p "$work/bin" "$work/home" "$build/test-pictures"
cat >"$work/bin/xdg-open" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >>"$XDG_OPEN_LOG"
STUB
chmod +x "$work/bin/xdg-open"

# A display of our own with a window manager.
start_display() {
  rm -f "$work/ready"
  mkfifo "$work/ready"
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/ready" 2>/dev/null &
  xpid=$!
  pids+=($xpid)
  disown
  read -r -t "$limit" display <"$work/ready" || fail "Xvfb did not start"
  export DISPLAY=:$display
  openbox >/dev/null 2>&1 &
  wmpid=$!
  pids+=($wmpid)
  disown
  until_ok sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "no window manager"
}
start_display

export HOME=$work/home PATH=$work/bin:$PATH XDG_OPEN_LOG=$work/opened
# The single-instance lock is per user: a runtime folder of this run keeps
# other tests' programs from counting as a running instance.
mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
unset XDG_CONFIG_HOME XDG_DATA_HOME X_PRESENTER
start() {
  # A program that ended may still have its window until the server has
  # seen it go.
  until_ok no_window "$title" || fail "an old wizard window stayed"
  "$program" >>"$work/program.log" 2>&1 &
  run=$!
  pids+=("$run")
  disown
  window=$(timeout "$limit" xdotool search --sync --name "$title" | head -n 1) || fail "no wizard window"
}
start

# A second start ends at once and shows nothing.
timeout "$limit" "$program" >/dev/null 2>&1 || fail "the second start did not end well ($?)"
[ "$(windows)" -eq 1 ] || fail "the second start showed a window"

# From the Welcome page to a scan of the card image $1.
scan_card_image() {
  # Welcome: Advanced mode in the mode list, then Next.
  geometry
  click 293 $((HEIGHT - 20))
  xdotool key Down Return
  next
  # Action: the window is 640 x 480 now; "Parse existing memory card image file".
  until_ok is_size 640 480 || fail "the action page is not 640 x 480"
  click 25 328
  next
  # The desktop's file chooser: the card's path typed in.
  timeout "$limit" xdotool search --sync --classname '^zenity$' >/dev/null || fail "no file chooser"
  local chooser
  chooser=$(xdotool search --classname '^zenity$' | tail -n 1)
  timeout 10 xdotool windowactivate --sync "$chooser" 2>/dev/null || true
  xdotool key ctrl+l
  xdotool type --delay 5 "$1"
  choose
  # File types: Next starts the scan, which maximises the window.
  next
  until_ok maximised || fail "not maximised while scanning"
}
scan_card_image "$work/card.bin"
# Found files: Check All, then Recover, until the folder dialog shows.
folder_title='^Choose the folder for the recovered files$'
end=$((SECONDS + limit))
while [ "$SECONDS" -lt "$end" ]; do
  has_window "$folder_title" && break
  click 221 101
  next
  sleep 0.2
done
has_window "$folder_title" || fail "no folder dialog"
dialog=$(xdotool search --name "$folder_title" | head -n 1)
xwd -root -silent | convert xwd:- "$build/test-pictures/drive-wizard-folder-dialog.png"
xdotool mousemove --window "$dialog" 150 35 click 1
xdotool type --delay 5 "$work/restored"
xdotool key Return
# Finish: Open Folder opens the restore folder.
# (The button sits right in the group at the top; a few heights along it
# cover small changes of the page's layout.)
end=$((SECONDS + limit))
for ((i = 0; SECONDS < end; i++)); do
  [ -s "$work/opened" ] && break
  geometry
  click $((WIDTH - 76)) $((100 + (i % 4) * 6))
  sleep 0.2
done
[ -s "$work/opened" ] || fail "Open Folder did not reach xdg-open"
xwd -root -silent | convert xwd:- "$build/test-pictures/drive-wizard-finish.png"
grep -qx "$work/restored/" "$work/opened" || fail "Open Folder opened $(cat "$work/opened")"

# Every original, deleted ones too, is among the restored files.
(cd "$work/card.bin.originals" && find . -type f -exec md5sum {} + | awk '{print $1}' | sort -u) >"$work/originals.md5"
(cd "$work/restored" && find . -type f -exec md5sum {} + | awk '{print $1}' | sort -u) >"$work/restored.md5"
missing=$(comm -23 "$work/originals.md5" "$work/restored.md5" | wc -l)
[ "$missing" -eq 0 ] || fail "$missing originals not restored"
[ -n "$(ls "$work/card.bin.originals/deleted")" ] || fail "the card had no deleted files"

# Closing ends the program from the Finish page.
close_window
timeout "$limit" tail --pid="$run" -f /dev/null || fail "the wizard did not end when closed"

# Closing while a scan runs asks first: a card image of 3 GiB (sparse
# after the card) scans long enough.
# A new display: the window manager may still act on the Alt+F4 above
# when the next window takes the same window id.
kill -9 "$wmpid" "$xpid" 2>/dev/null || true
start_display
cp "$work/card.bin" "$work/big.bin"
truncate -s 3G "$work/big.bin"
start
scan_card_image "$work/big.bin"
close_window
# The question is a second window of the program's title.
until_ok sh -c "[ \$(xdotool search --name '$title' | wc -l) -ge 2 ]" || fail "closing during the scan did not ask"
kill -0 "$run" || fail "the wizard ended without asking"
# The session ends under the question while the scan runs (the desktop
# sends SIGTERM): the scan stops and the wizard ends by itself, its
# settings saved on the way.
registry=$HOME/.config/quorvale/registry.txt
[ -s "$registry" ] || fail "no settings from the runs before"
rm -f "$registry"
kill -TERM "$run"
timeout "$limit" tail --pid="$run" -f /dev/null || fail "the wizard did not end at the session's end"
grep -q KXR7 "$registry" || fail "the settings were not saved at the session's end"
echo "drive-wizard: restored $(wc -l <"$work/restored.md5") files, every original among them"
