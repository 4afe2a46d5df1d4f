#!/usr/bin/env bash
# The recovery wizard's windows on one screen of the screens' table: a
# size, a font resolution and one monitor or two (side by side, stacked),
# in private namespaces with the tour's card reader and helpers. The
# welcome page, its mode list, Help and About, the drive page, the found
# files and the close question: each checked by the program's layout check
# and on the work area, frame included; the found files (the page the
# wizard lets a user size) restored from their maximised state, resized
# by the window manager and maximised again, checked after each; the
# drive page and the found files equal to the same page drawn afresh
# (no pixels left from the page before). Then the Advanced route: the
# Action page and the File Types page (through the desktop's file
# chooser), which keep their designed size and place when the window
# manager maximises or resizes them, each checked so and drawn afresh
# after it;
# a long scan closed while it runs, its stop question checked with its
# title drawn whole, and the files found so far. Each picture goes to the
# gallery (screens-sorvane-<row>-*.png).
#   screens.sh SOURCE_DIR BUILD_DIR WIDTHxHEIGHT DPI one|side|stacked [LOCALE]
# LOCALE (de_DE.UTF-8, say) is the program's locale; without it the
# program keeps the one it is started in.
set -euo pipefail
root=$1
build=$2
size=$3
dpi=$4
monitors=$5
program_locale=${6:-}
program=$build/bin/sorvane
tour_name=screens-sorvane-$size-$dpi-$monitors${program_locale:+-${program_locale%%.*}}
title='^Quorvale Sorvane Recovery$'
pictures=$build/test-pictures
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/sorvane/app/tests/sorvane-session.sh"
begin_tour "$@"

card_reader
record_opened
hosts_for sorvane.invalid content >"$work/hosts"
start_content_server "$work/hosts"
start_display "$size" "" "$monitors"
xrdb -merge <<<"Xft.dpi: $dpi" || fail "cannot set the font resolution"
fresh_home sorvane

# A window of the program's checked, on the work area, pictured, closed.
dialog() {
  local w
  w=$(wait_window "$1")
  must_live "$2"
  layout_checked "$w"
  must_be_on_work_area "$w" "the window \"$1\""
  shot "$w" "$tour_name-$2"
  keys_to "$w" alt+F4
  wait_gone "$1"
}
on_screen() {
  step "$1"
  must_be_on_work_area "$window" "the wizard window ($1)"
}

start
on_screen welcome
# The mode list's drop-down, opened with the keys.
# The program's windows (X class "quorvale"), sorted.
program_windows() { xdotool search --onlyvisible --class quorvale 2>/dev/null | sort || true; }
before=$(program_windows)
# Where the box lies both beside the share buttons and, on a narrow
# window, in their place.
size
click_in "$window" "$(px 230)" $((H - $(px 20)))
xdotool key alt+Down
list_shows() { comm -13 <(echo "$before") <(program_windows) | grep -q .; }
until_ok $event_wait list_shows || fail "the mode list did not drop down"
list=$(comm -13 <(echo "$before") <(program_windows) | head -n 1)
must_be_on_work_area "$list" "the mode list"
shot "$list" "$tour_name-mode-list"
xdotool key Escape
until_ok $event_wait sh -c "! xdotool search --onlyvisible --class quorvale | grep -qx '$list'" || fail "Escape left the mode list open"
bar help
dialog '^Help$' help
bar about
dialog '^About$' about

# The Typical route's drive page and found files.
# The pointer leaves Next for the header band at each page change: the
# pages are compared with their fresh pictures without a button's hover.
mark welcome
bar next
xdotool mousemove --window "$window" "$(px 5)" "$(px 5)"
changed_from welcome
on_screen drive
drawn_fresh "$window" "$tour_name-drive"
card_size
mark drive
bar next
xdotool mousemove --window "$window" "$(px 5)" "$(px 5)"
until_ok $event_wait is_maximised "$window" || fail "not maximised for the found files"
until_ok $event_wait pixels_changed "$window" "$work/last-drive.ppm" || fail "no found files"
on_screen found
drawn_fresh "$window" "$tour_name-found"
# The found files restored from the maximised state the program gave
# them, resized by the window manager and maximised again, as a user does
# (the wizard keeps the designed size on its other pages).
window_states "$window" "$tour_name-found"

# Closing with found files asks first; Exit there ends the program.
close_and_exit "with found files" close-question

# The Advanced route, started again: the Action page and the File Types
# page (reached through the desktop's file chooser), each checked as
# shown, kept at its size when the window manager maximises it and drawn
# afresh after that; then a long scan closed while it runs,
# whose question stops it, and the files found so far.
# A page of its own size ($1): checked as shown, kept at its size and
# place when the window manager maximises and resizes it, and drawn
# afresh before and after (the pointer off the controls, so no hover
# shows).
fixed_page() {
  xdotool mousemove --window "$window" "$(px 5)" "$(px 5)"
  on_screen "$1"
  drawn_fresh "$window" "$tour_name-$1"
  refused_maximise "$window" "$tour_name-$1"
  refused_resize "$window" "$tour_name-$1"
  xdotool mousemove --window "$window" "$(px 5)" "$(px 5)"
  drawn_fresh "$window" "$tour_name-$1-after-states"
}
long_card_image "$work/big.bin"
wait_gone "$title"
start
mode 1
header_mark welcome-advanced
bar next
header_changed_from welcome-advanced
fixed_page action
# "Parse existing memory card image file", the third choice. The choices
# follow their explanations, which wrap to the room there is: found as
# the third radio circle down the column through the circles' middles
# (dark runs less than 24 px apart at 96 dpi make one circle), below the
# header and the group's top edge.
choice_top() {
  window_pixels "$window" "$work/choices.ppm" "1x10000+$(px 25)+$(px 90)"
  convert "$work/choices.ppm" -colorspace gray -threshold 70% txt:- | awk -v gap="$(px 24)" -v n="$1" -v top="$(px 90)" '
    /#000000|black/ { split($1, p, "[,:]"); y = p[2] + 0
      if (!seen || y - last > gap) { if (++count == n) found = y + top }
      seen = 1; last = y }
    END { if (found) print found }'
}
third=$(choice_top 3)
[ -n "$third" ] || fail "no third choice on the Action page"
click_in "$window" "$(px 25)" $((third + $(px 6)))
header_mark action
bar next
choose_file "$work/big.bin" action
fixed_page types
bar next
xdotool mousemove --window "$window" "$(px 5)" "$(px 5)"
until_ok $event_wait is_maximised "$window" || fail "not maximised while scanning"
on_screen scanning
size
command_bar=10000x$(px 40)+0+$((H - $(px 40)))
window_pixels "$window" "$work/bar-scanning.ppm" "$command_bar"
# The title as the wizard's frame draws it whole, to measure the
# question's against (both active, in the same font).
timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
until_ok $event_wait sh -c '[ "$(xdotool getactivewindow)" = "$1" ]' - "$window" || fail "the wizard never came to the front"
whole_title=$(title_ink_width "$window") || fail "the wizard window has no title bar"
keys_to "$window" alt+F4
question=$(second_window) || fail "closing during the scan did not ask"
layout_checked "$question"
must_be_on_work_area "$question" "the stop question"
timeout 10 xdotool windowactivate --sync "$question" >/dev/null 2>&1 || true
until_ok $event_wait sh -c '[ "$(xdotool getactivewindow)" = "$1" ]' - "$question" || fail "the stop question is not active"
shot "$question" "$tour_name-stop-question"
question_title=$(title_ink_width "$question") || fail "the stop question has no title bar"
((question_title >= whole_title - 1)) || {
  shot_screen "$tour_name-stop-question-screen"
  fail "the stop question's title is cut: $question_title pixels wide, whole $whole_title (picture $tour_name-stop-question-screen)"
}
answer_stop "$question"
until_ok $event_wait sh -c "! xdotool search --onlyvisible --name '$title' | grep -qx '$question'" || fail "the stop question stayed"
until_ok $event_wait pixels_changed "$window" "$work/bar-scanning.ppm" "$command_bar" || fail "Stop did not show the found files"
on_screen stopped
close_and_exit "the found files after the stop"
layout_verdict
echo "$tour_name: every step passed"
