#!/usr/bin/env bash
# The wallpaper calendar's windows on one screen of the screens' table: a
# size, a font resolution and one monitor or two (side by side, stacked),
# started as the README says ("lumeno /demo", a fresh home) in private
# namespaces as the tour does, with its helpers. The tray icon's tooltip,
# the tray menu and a submenu lie on the work area of a monitor; every
# window of the menu is checked by the program's layout check and lies on
# the work area, frame included; each window the window manager may size
# (the settings dialog keeps its designed size) is maximised, restored and
# resized by it, checked after each. Each
# picture goes to the gallery (screens-lumeno-<row>-*.png).
#   screens.sh SOURCE_DIR BUILD_DIR WIDTHxHEIGHT DPI one|side|stacked [LOCALE]
# LOCALE (de_DE.UTF-8, say) is the program's locale; without it the
# program keeps the one it is started in.
set -euo pipefail
root=$1
size=$3
dpi=$4
monitors=$5
program_locale=${6:-}
tour_name=screens-lumeno-$size-$dpi-$monitors${program_locale:+-${program_locale%%.*}}
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/lumeno/app/tests/lumeno-session.sh"
begin_program_tour lumeno "$@"

record_opened
hosts_for lumeno.invalid content check editions toc >"$work/hosts"
start_content_server "$work/hosts"
start_display "$size" tray "$monitors"
xrdb -merge <<<"Xft.dpi: $dpi" || fail "cannot set the font resolution"
fresh_home lumeno
settings_title='^Lumenova - Wallpaper Calendar$'
# Places measured at 96 dpi, scaled to the row's.
px() { echo $(($1 * dpi / 96)); }

start_program /demo
until_ok $event_wait icon_window || fail "the tray icon never docked"
icon=$(icon_window)
must_live start
shot_screen "$tour_name-desktop"

# A window of the program's that was not there before (the list $1).
new_window() {
  local w
  for w in $(program_windows); do
    grep -qx "$w" <<<"$1" || { echo "$w"; return 0; }
  done
  return 1
}
# The tray icon's tooltip, the pointer resting on the icon (moved off it
# first: the tooltip comes once the pointer came anew).
tooltip() {
  for w in $(program_windows); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && { echo "$w"; return 0; }
  done
  return 1
}
hover_icon() {
  xdotool mousemove 0 0
  xdotool mousemove --window "$icon" 8 8
  until_ok $event_wait tooltip && tooltip
}
check_pop_up "the tray icon's tooltip" "$tour_name-tray-tooltip" hover_icon

# The tray menu and its Run at startup submenu, opened with the keys.
menu=$(open_menu)
must_be_on_work_area "$menu" "the tray menu"
shot "$menu" "$tour_name-menu"
before=$(program_windows)
xdotool key --window "$menu" --repeat 10 Down
xdotool key --window "$menu" Right
sub=$(until_ok $event_wait new_window "$before" && new_window "$before") || fail "no Run at startup submenu"
must_be_on_work_area "$sub" "the Run at startup submenu"
shot "$sub" "$tour_name-submenu"
xdotool key Escape Escape
until_ok $event_wait sh -c "! xdotool search --onlyvisible --class quorvale | grep -qx '$menu'" || fail "Escape left the menu open"

# Each window of the menu: checked, on the work area; the settings'
# pages (their tabs where they are drawn at the row's dpi) with the
# calendar colours and the month and day names they open, the print
# dialog's calendar colours, and the dialog's states.
checked() {
  local w
  menu_row "$1"
  w=$(step "$2" "$3")
  must_be_on_work_area "$w" "the window \"$3\""
  [ -z "${4:-}" ] || "$4" "$w"
  window_states "$w" "$tour_name-$2"
  close "$w"
}
# The design preview covers the screen below the settings dialog; pictured
# with the dialog over it, then whole: the dialog minimised, the preview
# painted again where it was (the screen changes, then holds still).
covers_screen() {
  local w
  for w in $(program_windows); do
    size_of "$w"
    [ "${W}x$H" = "$size" ] && return 0
  done
  return 1
}
screen_changed() { screen_picture "ppm:$work/screen.now" && ! cmp -s "$work/screen.now" "$work/screen.ppm"; }
screen_still() { cp "$work/screen.now" "$work/screen.ppm" && ! screen_changed; }
preview() {
  until_ok $event_wait covers_screen || fail "no preview covers the screen"
  shot_screen "$tour_name-settings-over-preview"
  screen_picture "ppm:$work/screen.ppm" || fail "no picture of the screen"
  xdotool windowminimize "$1"
  until_ok $event_wait screen_changed || fail "the settings did not give way to the preview"
  until_ok $event_wait screen_still || fail "the preview never held still"
  covers_screen || fail "the preview went with the settings"
  shot_screen "$tour_name-preview"
  unminimise "$1"
}
# The button $2 of window $1 in view: where a small screen scrolls the
# page, the wheel turns on the page's scroll bar at the window's right
# edge until the program reports the button placed.
button_or_scroll() {
  button_place "$1" "$2" && return 0
  geometry "$1"
  xdotool mousemove --window "$1" $((WIDTH - $(px 8))) $((HEIGHT / 2)) click 5
  return 1
}
# The dialog a button of window $1 opens, the button ($2) pressed where
# the program put it: checked as the menu's windows are (pictured as
# $3), then closed.
from_button() {
  local w
  until_ok $event_wait button_or_scroll "$1" "$2" || fail "no button \"$2\" in view in the window $1"
  press_button "$1" "$2"
  w=$(step "$3" "$4")
  must_be_on_work_area "$w" "the window \"$4\""
  window_states "$w" "$tour_name-$3"
  close "$w"
}
settings() {
  preview "$1"
  click_changes "$1" "$(px 84)" "$(px 12)"
  shot "$1" "$tour_name-settings-design"
  from_button "$1" "Edit Calendar Colors" calendar-colors '^Calendar Colors$'
  click_changes "$1" "$(px 140)" "$(px 12)"
  shot "$1" "$tour_name-settings-options"
  from_button "$1" "Other Settings" month-and-day-names '^Month and Day Names$'
}
print_colors() { from_button "$1" "Calendar Colors" print-colors '^Calendar Colors$'; }
checked 0 settings "$settings_title" settings
checked 1 holidays '^Holidays$'
checked 2 journal '^Journal$'
checked 3 quick-note '^Quick Note$'
checked 5 print '^Print$' print_colors
checked 6 slide-options '^Slide Show Options$'
checked 15 about '^About$'

# The desktop controls of the first monitor's row (credits, print,
# previous, next, recover, desktop icons, notes, calendar, pictures,
# settings): the program's square panels over the wallpaper, of the row's
# icon size, from the left. Picture Credits and the pictures window they
# open are checked as the menu's windows are.
desk_controls() {
  local first
  first=$(monitor_rects | head -n 1)
  xwininfo -root -children | sed -n 's/.* \([0-9]*\)x\([0-9]*\)+\(-*[0-9]*\)+\(-*[0-9]*\) *+.*/\1 \2 \3 \4/p' |
    awk -v m="$first" 'BEGIN { split(m, M, " ") }
      $1 == $2 && ($1 == 24 || $1 == 32 || $1 == 48) && $3 >= M[1] && $3 < M[1] + M[3] && $4 >= M[2] && $4 < M[2] + M[4] { print $3 + $1 / 2, $4 + $2 / 2 }' |
    sort -n
}
control() {
  local at
  at=$(desk_controls | sed -n "$(($1 + 1))p")
  [ -n "$at" ] || fail "no desktop control $1 among: $(desk_controls | tr '\n' ';')"
  xdotool mousemove $at click 1
}
[ "$(desk_controls | wc -l)" = 10 ] || fail "the desktop controls are not the ten of the demo: $(desk_controls | tr '\n' ';')"
from_control() {
  local w
  control "$1"
  w=$(step "$2" "$3")
  must_be_on_work_area "$w" "the window \"$3\""
  window_states "$w" "$tour_name-$2"
  close "$w"
}
from_control 0 credits '^Picture Credits$'
from_control 8 pictures '^Lumenova - Wallpaper Calendar $'
menu_row 16
timeout 60 tail --pid="$pid" -f /dev/null || fail "Exit did not end the program"
layout_verdict
echo "$tour_name: every step passed"
