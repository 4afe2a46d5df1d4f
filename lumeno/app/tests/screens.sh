#!/usr/bin/env bash
# The print dialog and the live design preview on one screen of the table
# (a size and a font resolution), pictured for the gallery
# (screen-lumeno-<size>-<dpi>-settings.png, the whole screen with the
# settings over the preview; ...-preview.png, the preview alone while the
# settings are minimised; ...-print.png) with the layout check over both
# windows. The wallpaper calendar is started as the README says
# ("lumeno /demo", a fresh home) on an Xvfb of that size with openbox and a
# tray, in private namespaces, the desktop's font resolution set to the
# row's; its windows are chosen in the tray menu with the keys.
#   screens.sh SOURCE_DIR BUILD_DIR WIDTHxHEIGHT DPI
set -euo pipefail
root=$1
build=$2
size=$3
dpi=$4
program=$build/bin/lumeno
tour_name=screen-lumeno-$size-$dpi
pictures=$build/test-pictures
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/lumeno/app/tests/lumeno-session.sh"
begin_tour "$@"

start_display "$size" tray
xrdb -merge <<<"Xft.dpi: $dpi" || fail "cannot set the font resolution"
fresh_home lumeno
"$program" /demo >>"$log" 2>&1 &
pid=$!
session_pids+=($pid)
disown
until_ok $event_wait icon_window || fail "the tray icon never docked"
icon=$(icon_window)
must_live start

# Settings: the design preview covers the screen below the dialog.
covers_screen() {
  local w
  for w in $(program_windows); do
    size_of "$w"
    [ "${W}x$H" = "$size" ] && return 0
  done
  return 1
}
menu_row 0
w=$(wait_window '^Lumenova - Wallpaper Calendar$')
layout_checked "$w"
until_ok $event_wait covers_screen || fail "no preview covers the screen"
shot_screen "$tour_name-settings"
# The preview whole: the dialog minimised, the preview painted again where
# it was (the screen changes, then holds still), the dialog back.
xwd -root -silent | convert xwd:- "ppm:$work/screen.ppm"
xdotool windowminimize "$w"
screen_changed() { xwd -root -silent | convert xwd:- "ppm:$work/screen.now" && ! cmp -s "$work/screen.now" "$work/screen.ppm"; }
until_ok $event_wait screen_changed || fail "the settings did not give way to the preview"
screen_still() { cp "$work/screen.now" "$work/screen.ppm" && ! screen_changed; }
until_ok $event_wait screen_still || fail "the preview never held still"
covers_screen || fail "the preview went with the settings"
shot_screen "$tour_name-preview"
xdotool windowactivate "$w" 2>/dev/null || true
keys_to "$w" alt+F4
wait_gone '^Lumenova - Wallpaper Calendar$'
must_live settings

menu_row 5
w=$(wait_window '^Print$')
layout_checked "$w"
shot "$w" "$tour_name-print"
keys_to "$w" alt+F4
wait_gone '^Print$'
must_live print

menu_row 16
timeout 60 tail --pid="$pid" -f /dev/null || fail "Exit did not end the program"
layout_verdict
echo "$tour_name: pictured, layouts sound"
