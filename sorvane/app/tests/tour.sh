#!/usr/bin/env bash
# A tour of the recovery program as a user takes it, on a display of its
# own (Xvfb, openbox) in private namespaces: a fake sysfs with a USB card
# reader whose "device" is a card image, loopback only, the content
# servers' names mapped to a loopback server. Every wizard route: Typical
# (the drive list, the scan, the restore), Advanced (a card copied to an
# image file, its log saved; an image file parsed; a scan stopped and one
# closed, its found files shown, then left), About with Check for
# Updates, Help, Exit. After each step the
# program lives, the window of the step is mapped, the files it makes are
# there; each window's picture goes to the gallery (tour-sorvane-*.png).
#   tour.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1
build=$2
program=$build/bin/sorvane
tour_name=tour-sorvane
title='^Quorvale Sorvane Recovery$'
pictures=$build/test-pictures
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/sorvane/app/tests/sorvane-session.sh"
begin_tour "$@"

start_wizard_desktop

scan_big() {
  header_mark scan-welcome
  bar next
  header_changed_from scan-welcome
  click_in "$window" 25 332
  header_mark scan-chooser
  bar next
  choose_file "$work/big.bin" scan-chooser
  bar next
  until_ok $event_wait sh -c "xprop -id $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised while scanning"
}
# The found files once the scan is done (the page's Recover enabled),
# pictured as step $1; Recover opens the folder dialog, whose window is
# dialog.
found_files() {
  until_ok $event_wait button_place "$window" "Recover >" || fail "the scan before $1 never ended"
  step "$1"
  press_button "$window" "Recover >"
  dialog=$(wait_window "$folder_title")
}
# At least 20 files restored into the folder $1.
restored() { [ "$(find "$1" -type f 2>/dev/null | wc -l)" -ge 20 ]; }

start
step welcome

# Typical: the drive list from sysfs, the card's scan, the restore.
mark welcome
bar next
changed_from welcome
step typical-drive
card_size
mark typical-drive
bar next
until_ok $event_wait sh -c "xprop -id $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised for the found files"
folder_title='^Choose the folder for the recovered files$'
found_files typical-found
layout_checked "$dialog"
shot "$dialog" "$tour_name-typical-folder"
click_in "$dialog" 150 35
xdotool type --delay 5 "$work/out/typical"
xdotool key Return
wait_gone "$folder_title"
until_ok $event_wait restored "$work/out/typical" || fail "the typical route restored too few files"
# Every original comes back byte for byte (the restore may still be
# writing the last ones when the first twenty are there).
(cd "$work/card.bin.originals" && find . -type f -exec md5sum {} + | awk '{print $1}' | sort -u) >"$work/originals.md5"
all_back() {
  (cd "$work/out/typical" && find . -type f -exec md5sum {} + | awk '{print $1}' | sort -u) >"$work/typical.md5"
  [ "$(comm -23 "$work/originals.md5" "$work/typical.md5" | wc -l)" -eq 0 ]
}
until_ok $event_wait all_back || fail "the typical route lost originals"
finish_page "the typical route's restore"
step typical-finish

# Help and About (with Check for Updates against the loopback server:
# answering, silent and failing).
bar help
help=$(wait_window '^Help$')
must_live help
layout_checked "$help"
shot "$help" "$tour_name-help"
keys_to "$help" alt+F4
wait_gone '^Help$'
bar about
about=$(wait_window '^About$')
layout_checked "$about"
shot "$about" "$tour_name-about"
click_in "$about" 139 181
until_ok $event_wait grep -q "sorvane.invalid" "$work/requests" || { must_live "check for updates"; fail "Check for Updates reached no server"; }
must_live "check for updates"
# The request carries the build's version, the project's in CMake.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "the build names no project version"
until_ok $event_wait grep -q "sorvane.invalid .*version=$version\$" "$work/requests" || fail "Check for Updates sent no version $version: $(cat "$work/requests")"
# Its answer: nothing new, in a message box of the program's title.
answer=$(second_window) || fail "Check for Updates showed no answer"
layout_checked "$answer"
shot "$answer" "$tour_name-updates-answer"
keys_to "$answer" Return
until_ok $event_wait sh -c "! xdotool search --onlyvisible --name . | grep -qx '$answer'" || fail "the answer stayed"
# The servers take the request and never answer: a double click starts
# one check, whose dialog has its caption and is left with Escape while
# the request runs, at once; a server that answers with its failure is
# told as such (the answer pictured).
echo silent >"$work/server-mode"
xdotool mousemove --window "$about" 139 181 click --repeat 2 --delay 1 1
running=$(wait_window '^Download$')
layout_checked "$running"
shot "$running" "$tour_name-updates-running"
[ "$(mapped '^Download$' | wc -l)" -eq 1 ] || fail "a double click on Check for Updates started two checks"
keys_to "$running" Escape
wait_gone "^Download$" 50
must_live "leaving a check of silent servers"
echo failing >"$work/server-mode"
click_in "$about" 139 181
answer=$(second_window) || fail "a failing server's check showed no answer"
layout_checked "$answer"
shot "$answer" "$tour_name-updates-failing"
# A warning with OK alone: its close box ends it too.
keys_to "$answer" alt+F4
until_ok $event_wait sh -c "! xdotool search --onlyvisible --name . | grep -qx '$answer'" || fail "the answer stayed"
: >"$work/server-mode"
click_in "$about" 316 181
wait_gone '^About$'
must_live "the about box"

# Finish leads back to the welcome page.
mark typical-finish
bar finish
changed_from typical-finish
step welcome-again

# Advanced: the card copied into an image file, the log saved.
mode 1
header_mark welcome-again
bar next
header_changed_from welcome-again
step advanced-action
click_in "$window" 25 216
header_mark copy-chooser
bar next
choose_file "$work/out/copy.bin" copy-chooser
step advanced-copy-drive
card_size
mark advanced-copy-drive
bar next
until_ok $event_wait test -s "$work/out/copy.bin" || fail "no card image file"
until_ok $event_wait cmp -s -n "$card_bytes" "$work/out/copy.bin" "$work/card.bin" || fail "the card image file is not the card"
step advanced-copy-log
size
click_in "$window" $((W - 71)) $((H - 63))
choose_file "$work/out/copy.log"
until_ok $event_wait test -s "$work/out/copy.log" || fail "no saved log"
grep -q "copy.bin" "$work/out/copy.log" || fail "the saved log does not name the image: $(cat "$work/out/copy.log")"
mark advanced-copy-log
bar finish
changed_from advanced-copy-log
step welcome-advanced

# Advanced: an image file parsed, its files restored.
header_mark welcome-advanced
bar next
header_changed_from welcome-advanced
step advanced-parse-action
click_in "$window" 25 332
header_mark parse-chooser
bar next
choose_file "$work/card.bin" parse-chooser
step advanced-parse-types
bar next
until_ok $event_wait sh -c "xprop -id $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised for the found files"
found_files advanced-parse-found
click_in "$dialog" 150 35
xdotool type --delay 5 "$work/out/parsed"
xdotool key Return
wait_gone "$folder_title"
until_ok $event_wait restored "$work/out/parsed" || fail "the parse route restored too few files"
finish_page "the parse route's restore"
step advanced-parse-finish
mark advanced-parse-finish
bar finish
changed_from advanced-parse-finish

# A long scan stopped, then one closed: each asks first.
scan_big
step scanning
bar cancel
until_ok $event_wait asks_again || fail "Stop did not ask"
question=$(mapped "$title" | grep -v "^$window\$" | head -n 1)
layout_checked "$question"
shot "$question" "$tour_name-stop-question"
answer_stop "$question"
until_ok $event_wait sh -c "[ \$(xdotool search --onlyvisible --name '$title' | wc -l) -eq 1 ]" || fail "the question stayed"
step stopped
close_and_exit "with found files" close-question

# Closing while a scan runs asks to stop it: Stop stops the search and
# the program shows the files found so far (the command bar changes from
# the scan's Stop to the found files' Recover and Exit); closing then asks
# whether to leave them, and Exit there ends the program.
start
mode 1
scan_big
step scanning-again
size
command_bar=10000x40+0+$((H - 40))
window_pixels "$window" "$work/bar-scanning.ppm" "$command_bar"
keys_to "$window" alt+F4
question=$(second_window) || fail "closing during the scan did not ask"
layout_checked "$question"
shot "$question" "$tour_name-close-scan-question"
answer_stop "$question"
until_ok $event_wait sh -c "! xdotool search --onlyvisible --name '$title' | grep -qx '$question'" || fail "the question stayed"
until_ok $event_wait pixels_changed "$window" "$work/bar-scanning.ppm" "$command_bar" || fail "Stop on closing did not show the found files"
step close-stopped
close_and_exit "the found files"

# Exit from the welcome page ends the program with 0.
start
step exit
bar exit
timeout 120 tail --pid="$pid" -f /dev/null || fail "Exit did not end the program"
layout_verdict

# A close that either ends the program or asks first.
ends_or_asks() { ! alive || asks_again; }

# At 144 dpi (the desktop's font resolution): the welcome page, Help,
# About and the drive page of the program started again, for the layout
# check; the command bar's buttons where they are drawn at 144 dpi.
xrdb -merge <<<"Xft.dpi: 144" || fail "cannot set the font resolution"
: >"$X_LAYOUT_REPORT"
bar144() {
  size
  case $1 in
    next) click_in "$window" $((W - 318)) $((H - 24)) ;;
    help) click_in "$window" $((W - 69)) $((H - 24)) ;;
    about) click_in "$window" 68 $((H - 24)) ;;
  esac
}
start
step welcome-144
bar144 help
help=$(wait_window '^Help$')
layout_checked "$help"
shot "$help" "$tour_name-help-144"
keys_to "$help" alt+F4
wait_gone '^Help$'
bar144 about
about=$(wait_window '^About$')
layout_checked "$about"
shot "$about" "$tour_name-about-144"
keys_to "$about" alt+F4
wait_gone '^About$'
mark welcome-144
bar144 next
changed_from welcome-144
step typical-drive-144
# The whole screen: the window with its frame inside the work area.
xwd -root -silent | convert xwd:- "$pictures/$tour_name-typical-drive-144-screen.png" || fail "no picture of the screen"
keys_to "$window" alt+F4
until_ok $event_wait ends_or_asks || fail "closing at 144 dpi neither ended nor asked"
if alive && question=$(second_window); then
  answer_exit "$question"
fi
timeout 120 tail --pid="$pid" -f /dev/null || fail "the wizard did not end when closed at 144 dpi"
layout_verdict
echo "$tour_name: every step passed"
