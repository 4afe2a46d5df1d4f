#!/usr/bin/env bash
# The wallpaper calendar's dialogs and message boxes answered from the
# keyboard, as a user answers them: each window the tour opens (and the
# first start's question), on a display of its own (Xvfb, openbox,
# trayer) in private namespaces with the tour's loopback servers. Each
# row opens a window and sends one key (xdotool key, to the window
# brought to the front); the window opens with the focus on its default
# button or first control (Space presses the focused button), Enter
# presses the default, Esc the Cancel-key button or closes the window as
# its close box does, and the result is the one the button gives.
# Pictures go to the gallery (keys-lumeno-*.png).
#   keys.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1
tour_name=keys-lumeno
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/lumeno/app/tests/lumeno-session.sh"
begin_program_tour lumeno "$@"

start_tray_desktop
title='^Lumenova - Wallpaper Calendar$'

# Window $1 is no longer shown.
gone() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; }
# Row $1: the key $3 sent to window $2 closes it; the program lives.
key_closes() {
  keys_to "$2" "$3"
  until_ok $event_wait gone "$2" || fail "$1: $3 left the window open"
  must_live "$1"
}
requests() { wc -l <"$work/requests"; }
more_requests() { [ "$(requests)" -gt "$1" ]; }
changed() { ! cmp -s "$1" "$2"; }

# The first start's question (Next, Cancel; no default): it opens with
# the focus on Next, which Space and Enter press (the editions are asked
# for, and their answer's lone OK closes on Enter); Esc presses Cancel
# (nothing is asked). Exit from the tray menu ends each start.
first_start() {
  local key=$1 box answer before
  fresh_home "first-$key"
  before=$(requests)
  # The pointer off the tray, where the last start's Exit left it: the new
  # icon's tooltip, titled as the box, must not be taken for it.
  xdotool mousemove 640 500
  start_program
  until_ok $event_wait icon_window || fail "first-$key: the tray icon never docked"
  icon=$(icon_window)
  box=$(wait_window "$title")
  layout_checked "$box"
  shot "$box" "$tour_name-first-$key"
  key_closes "first-$key" "$box" "$key"
  if [ "$key" = Escape ]; then
    [ "$(requests)" -eq "$before" ] || fail "first-Escape: Cancel asked the servers: $(tail -n 1 "$work/requests")"
  else
    until_ok $event_wait more_requests "$before" || fail "first-$key: Next asked no server"
    answer=$(wait_window "$title")
    layout_checked "$answer"
    shot "$answer" "$tour_name-first-$key-answer"
    key_closes "first-$key-answer" "$answer" Return
  fi
  menu_row 16
  timeout 60 tail --pid="$pid" -f /dev/null || fail "first-$key: Exit did not end the program"
}
first_start Escape
first_start space
first_start Return

# A damaged settings file is told in a box of one OK, which keypad Enter
# presses (the program goes on with its defaults, its tray icon docks).
fresh_home damaged
mkdir -p "$XDG_DATA_HOME/Quorvale/Desktop"
echo "neither the settings' XML nor their text form" >"$XDG_DATA_HOME/Quorvale/Desktop/lumeno.ini"
xdotool mousemove 640 500
start_program
box=$(wait_window "$title")
layout_checked "$box"
shot "$box" "$tour_name-damaged"
key_closes damaged "$box" KP_Enter
until_ok $event_wait icon_window || fail "damaged: the tray icon never docked"
icon=$(icon_window)
menu_row 16
timeout 60 tail --pid="$pid" -f /dev/null || fail "damaged: Exit did not end the program"

fresh_home demo
data=$XDG_DATA_HOME/Quorvale/Desktopdemo
start_program /demo
until_ok $event_wait icon_window || fail "the tray icon never docked"
icon=$(icon_window)
until_ok $event_wait test -s "$data/wallpaper0.bmp" || fail "no wallpaper file"

# Windows of one Close button or none: Esc closes each as its close box
# does (the photo strip and Picture Credits from the desktop controls).
closes_on_escape() {
  local name=$1 how=$2 w
  shift 2
  $how "$@"
  w=$(step "$name" "$title_of")
  key_closes "$name" "$w" Escape
}
by_menu() { menu_item "$1"; }
by_control() { xdotool mousemove $((920 + 36 * $1)) 767 click 1; }
title_of='^Lumenova - Wallpaper Calendar$'
closes_on_escape settings by_menu 13
# The settings open with the focus on the first control of the page shown:
# Ctrl+Tab shows the next page (the window changes; the Design page's
# preview also covers the desktop); Return presses Close, their default,
# from the control the new page gave the focus.
menu_item 13
w=$(step settings-keys "$title_of")
window_pixels "$w" "$work/settings-first.ppm"
keys_to "$w" ctrl+Tab
until_ok $event_wait pixels_changed "$w" "$work/settings-first.ppm" || fail "settings-ctrl-tab: Ctrl+Tab did not change the page"
shot "$w" "$tour_name-settings-ctrl-tab"
key_closes settings-ctrl-tab-return "$w" Return
title_of='^Holidays$'
closes_on_escape holidays by_menu 35
title_of='^Journal$'
closes_on_escape journal by_menu 57
title_of='^About$'
closes_on_escape about by_menu 397
title_of='^Picture Credits$'
closes_on_escape credits by_control 0
title_of='^Lumenova - Wallpaper Calendar $'
closes_on_escape strip by_control 8

# The dialogs of the settings' pages and the print window open with the
# focus in their content: Enter presses OK (the default), Esc Cancel.
from_button_closes() {
  local name=$1 w=$2 button=$3 title=$4 key d
  for key in Return Escape; do
    press_button "$w" "$button"
    d=$(step "$name-$key" "$title")
    key_closes "$name-$key" "$d" "$key"
  done
}
menu_item 13
w=$(step settings-dialogs "$title")
click_changes "$w" 84 12
from_button_closes calendar-colors "$w" "Edit Calendar Colors" '^Calendar Colors$'
click_changes "$w" 140 12
from_button_closes month-and-day-names "$w" "Other Settings" '^Month and Day Names$'
# A pack's delete confirmation (its first picture's red cross on the
# Images page) opens with the focus on Cancel, its default: Enter and Esc
# keep the pack (on a copy bound over the build's, should one go).
pack=$build/bin/Pictures
cp -r "$pack" "$work/pictures"
mount --bind "$work/pictures" "$pack" || fail "cannot bind a copy of the pictures"
click_changes "$w" 28 12
for key in Return Escape; do
  click_in "$w" 352 103
  d=$(step "pack-delete-$key" '^Delete$')
  key_closes "pack-delete-$key" "$d" "$key"
  [ -s "$pack/Demo.wfp" ] || fail "pack-delete-$key: the pack was deleted"
done
key_closes settings-dialogs "$w" Escape
menu_item 132
w=$(step print-colors '^Print$')
from_button_closes print-colors "$w" "Calendar Colors" '^Calendar Colors$'
key_closes print-colors "$w" Escape

# The quick note opens with the focus in the note, closes on Esc and keeps
# what was typed, as its close box does.
cp "$data/lumeno.ini" "$work/ini.before"
menu_item 79
w=$(step quick-note '^Quick Note$')
xdotool type --delay 5 "Typed before Esc"
key_closes quick-note "$w" Escape
quick_note_kept() { [ -n "$(find "$data/Calendars" -name '*.xqnote' -newer "$work/ini.before")" ]; }
until_ok $event_wait quick_note_kept || fail "quick-note: Esc lost the note"
# The note's picture choice (the icon at its top right): Enter presses OK,
# Esc Cancel.
menu_item 79
w=$(step quick-note-pictures '^Quick Note$')
for key in Return Escape; do
  size_of "$w"
  # A press in the note first: the icon's press after the last one would
  # be the second of a double click.
  click_in "$w" 200 150
  click_in "$w" $((W - 18)) 16
  d=$(step "note-picture-$key" '^Picture$')
  key_closes "note-picture-$key" "$d" "$key"
done
key_closes quick-note-pictures "$w" Escape

# About opens with the focus on Check for Updates, its first control:
# Enter presses it; the answer's lone OK closes on Enter.
menu_item 397
about=$(step about-enter '^About$')
before=$(requests)
keys_to "$about" Return
until_ok $event_wait more_requests "$before" || fail "about-enter: Enter did not check for updates"
answer=$(wait_window "$title")
layout_checked "$answer"
shot "$answer" "$tour_name-updates-answer"
key_closes updates-answer "$answer" Return
key_closes about-escape "$about" Escape

# Print: the print dialog's Esc presses Cancel (nothing printed); Enter
# in its file name presses OK (the PDF is printed); the print window
# closes on Esc.
menu_item 132
w=$(step print '^Print$')
print_dialog() {
  click_in "$w" 654 14
  until_ok $event_wait sh -c "[ \$(xdotool search --onlyvisible --name '^Print\$' | wc -l) -ge 2 ]" || fail "no print dialog"
  mapped '^Print$' | grep -vx "$w" | head -n 1
}
dialog=$(print_dialog)
layout_checked "$dialog"
shot "$dialog" "$tour_name-print-dialog"
key_closes print-dialog-escape "$dialog" Escape
[ ! -e "$work/out/calendar.pdf" ] || fail "print-dialog-escape: Cancel printed"
dialog=$(print_dialog)
click_in "$dialog" 234 53
xdotool type --delay 5 "$work/out/calendar.pdf"
key_closes print-dialog-enter "$dialog" Return
until_ok $event_wait sh -c "pdfinfo '$work/out/calendar.pdf' | grep -q '^Pages:'" || fail "print-dialog-enter: no PDF printed"
key_closes print-escape "$w" Escape

# Slide Show Options: Esc presses Cancel (no setting saved); Enter
# presses Save & Start Slide Show, the default (the show starts; the tray
# menu stops it).
cp "$data/lumeno.ini" "$work/ini.before"
menu_item 163
w=$(step slide-options '^Slide Show Options$')
key_closes slide-options-escape "$w" Escape
menu_item 163
w=$(step slide-options-enter '^Slide Show Options$')
key_closes slide-options-enter "$w" Return
read -r _ _ work_w work_h <<<"$(xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d , | awk '{print $1, $2, $3, $4}')"
slide_form() {
  local w
  for w in $(program_windows); do
    size_of "$w"
    [ "$W" -eq "$work_w" ] && [ "$H" -eq "$work_h" ] && return 0
  done
  return 1
}
until_ok $event_wait slide_form || fail "slide-options-enter: no slide show"
menu_item 185
no_slide_form() { ! slide_form; }
until_ok $event_wait no_slide_form || fail "the slide show stayed"

# Subscribe's answer (no edition yet) closes on Enter; a failing check's
# on Esc; a silent check's download dialog on Esc (its Cancel key).
menu_item 300
until_ok $event_wait sh -c "grep -q editions '$work/requests'" || fail "Subscribe asked no server"
w=$(step subscribe "$title")
key_closes subscribe-enter "$w" Return
echo failing >"$work/server-mode"
menu_item 322
w=$(step check-failing "$title")
key_closes check-failing-escape "$w" Escape
echo silent >"$work/server-mode"
menu_item 322
w=$(step check-silent '^Download$')
key_closes check-silent-escape "$w" Escape
: >"$work/server-mode"

menu_item 428
timeout 60 tail --pid="$pid" -f /dev/null || fail "Exit did not end the program"
layout_verdict
echo "$tour_name: every row passed"
