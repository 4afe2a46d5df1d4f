#!/usr/bin/env bash
# The recovery program's dialogs and message boxes answered from the
# keyboard, as a user answers them: each window the tour opens, on a
# display of its own (Xvfb, openbox) in private namespaces with the
# tour's card reader and loopback servers. Each row opens a window and
# sends one key (xdotool key, to the window brought to the front); the
# window opens with the focus on its default button or first control
# (Space presses the focused button, typing goes to the first field),
# Enter presses the default, Esc the Cancel-key button or closes a box of
# one button, and the result is the one the button gives. Pictures go to
# the gallery (keys-sorvane-*.png).
#   keys.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1
build=$2
program=$build/bin/sorvane
tour_name=keys-sorvane
title='^Quorvale Sorvane Recovery$'
pictures=$build/test-pictures
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/sorvane/app/tests/sorvane-session.sh"
begin_tour "$@"

start_wizard_desktop

# Window $1 is no longer shown.
gone() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; }
# Row $1: the key $3 sent to window $2 closes it; the program lives.
key_closes() {
  keys_to "$2" "$3"
  until_ok $event_wait gone "$2" || fail "$1: $3 left the window open"
  must_live "$1"
}
# Row $1: window $2 (titled $3) pictured once the program checked it.
opened() {
  layout_checked "$2"
  shot "$2" "$tour_name-$1"
}
unchanged_from() { ! pixels_changed "$window" "$work/last-$1.ppm"; }
# At least 20 files restored into the folder $1.
restored() { [ "$(find "$1" -type f 2>/dev/null | wc -l)" -ge 20 ]; }
requests() { wc -l <"$work/requests"; }
more_requests() { [ "$(requests)" -gt "$1" ]; }

start
step welcome

# About: Esc presses Close (its Cancel key).
bar about
about=$(wait_window '^About$')
opened about "$about"
key_closes "about-escape" "$about" Escape
# About opens with the focus on its first control, Check for Updates:
# Enter presses it (a request, answered in a box of one OK).
bar about
about=$(wait_window '^About$')
before=$(requests)
keys_to "$about" Return
until_ok $event_wait more_requests "$before" || fail "about-enter: Enter did not check for updates"
answer=$(second_window) || fail "about-enter: no answer"
opened updates-answer "$answer"
# The answer's lone OK has the focus: Space presses it.
key_closes "answer-space" "$answer" space
# A failing server's answer: Enter and keypad Enter press its OK; another
# one closes on Esc.
echo failing >"$work/server-mode"
for key in Return KP_Enter Escape; do
  click_in "$about" 139 181
  answer=$(second_window) || fail "failing-$key: no answer"
  opened "failing-$key" "$answer"
  key_closes "failing-$key" "$answer" "$key"
done
# A silent server: the download dialog's Esc leaves the check.
echo silent >"$work/server-mode"
click_in "$about" 139 181
running=$(wait_window '^Download$')
opened download "$running"
key_closes "download-escape" "$running" Escape
: >"$work/server-mode"
key_closes "about-escape-again" "$about" Escape

# Help closes on Esc, as its close box closes it.
bar help
help=$(wait_window '^Help$')
opened help "$help"
key_closes "help-escape" "$help" Escape

# The folder chooser opens with the focus in its path: the path typed at
# once and Enter press OK (the restore goes there).
mark welcome
bar next
changed_from welcome
step typical-drive
card_size
mark typical-drive
bar next
folder_title='^Choose the folder for the recovered files$'
# Recover once the scan is done (enabled in the wizard's layout report).
until_ok $event_wait button_place "$window" "Recover >" || fail "the typical scan never ended"
press_button "$window" "Recover >"
dialog=$(wait_window "$folder_title")
opened folder "$dialog"
# Tab takes the focus from the path to the tree, where no folder is
# chosen yet: the tree shows its focused node, the first (its top left
# changes), and the focus lies inside it (below the path).
tree_corner=$(px 200)x$(px 40)+$(px 8)+$(px 59)
window_pixels "$dialog" "$work/last-tree.ppm" "$tree_corner"
keys_to "$dialog" Tab
until_ok $event_wait pixels_changed "$dialog" "$work/last-tree.ppm" "$tree_corner" || fail "folder-tree: the focused tree shows no focus"
focus_y=$(focus_place "$dialog" | awk '{ print $NF }')
[ "${focus_y:-0}" -gt "$(px 59)" ] || fail "folder-tree: the focus shows outside the tree (at \"$(focus_place "$dialog")\")"
shot "$dialog" "$tour_name-folder-tree-focus"
# Esc presses Cancel: nothing is restored, the found files stay, and Next
# asks for the folder again.
key_closes folder-escape "$dialog" Escape
[ -z "$(find "$work/out" -type f 2>/dev/null)" ] || fail "folder-escape: files were restored"
bar next
dialog=$(wait_window "$folder_title")
keys_to "$dialog" ctrl+a
xdotool type --delay 5 "$work/out/typed"
xdotool key Return
wait_gone "$folder_title"
until_ok $event_wait restored "$work/out/typed" || fail "folder-enter: nothing restored into the typed folder"
finish_page folder-enter
step restored
mark restored
bar finish
changed_from restored

# The stop question (Stop, Continue the default and Cancel key): Enter,
# Esc and Space each continue the search; Stop then stops it.
mode 1
header_mark welcome-advanced
bar next
header_changed_from welcome-advanced
click_in "$window" 25 332
header_mark scan-chooser
bar next
choose_file "$work/big.bin" scan-chooser
# Select File Types after the card-image chooser (opened by a click on
# Next): the focus is on the page's first control, the image files' check
# box, where the keys answer at once. Tab moves it on (the window
# changes), Shift+Tab brings it back (the window as it was: one focus
# frame), Space unchecks the box and checks it again, Enter presses Next
# (the search starts).
step types-after-chooser
must_focus "$window" ImagesChk types-after-chooser
mark types
keys_to "$window" Tab
changed_from types
shot "$window" "$tour_name-types-tab"
keys_to "$window" shift+Tab
until_ok $event_wait unchanged_from types || fail "types-shift-tab: the focus did not come back to the check box alone"
keys_to "$window" space
changed_from types
keys_to "$window" space
until_ok $event_wait unchanged_from types || fail "types-space: Space did not check the box again"
keys_to "$window" Return
until_ok $event_wait sh -c "xprop -id $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "types-enter: Enter did not start the search"
for key in Return Escape space; do
  bar cancel
  question=$(second_window) || fail "stop-$key: Cancel did not ask"
  opened "stop-$key" "$question"
  key_closes "stop-$key" "$question" "$key"
  # Continued: the scan's Stop still asks (the found files' Exit would not).
  must_live "stop-$key"
done
bar cancel
question=$(second_window) || fail "Cancel did not ask"
answer_stop "$question"
until_ok $event_wait gone "$question" || fail "Stop left the question open"
step stopped

# The close question (Back the default, Exit enabled by its check box):
# Enter presses Back and Esc closes it as its close box does; the wizard
# stays on its found files each time.
for key in Return Escape; do
  keys_to "$window" alt+F4
  question=$(second_window) || fail "close-$key: closing did not ask"
  opened "close-$key" "$question"
  key_closes "close-$key" "$question" "$key"
  has_window "$title" || fail "close-$key: the wizard went"
done
close_and_exit "the found files"

# Return and Alt+N on Select File Types after the chooser press Next too:
# the image file is searched and its found files shown, the focus on the
# page's first control, the sort box. Five Tabs take it over the buttons
# and the view choice to the list, which shows its first row focused: the
# first Down goes to the row after it, so Home then moves the selection
# back (the window changes).
for key in Return alt+n; do
  start
  mode 1
  header_mark "welcome-$key"
  bar next
  header_changed_from "welcome-$key"
  click_in "$window" 25 332
  header_mark "chooser-$key"
  bar next
  choose_file "$work/card.bin" "chooser-$key"
  step "types-$key"
  header_mark "types-$key"
  keys_to "$window" "$key"
  header_changed_from "types-$key"
  until_ok $event_wait button_place "$window" "Recover >" || fail "types-$key: no found files after $key"
  if [ "$key" = Return ]; then
    step found-files
    must_focus "$window" SortComboBox found-files
    keys_to "$window" Tab Tab Tab Tab Tab
    must_focus "$window" RecoveredList found-files-tabs
    mark found-list
    keys_to "$window" Down
    changed_from found-list
    shot "$window" "$tour_name-found-down"
    mark found-down
    keys_to "$window" Home
    until_ok $event_wait pixels_changed "$window" "$work/last-found-down.ppm" || fail "found-down: the first Down selected the first row"
  fi
  close_and_exit "the found files after $key"
done
# Enter right after a page that shows Next is shown presses Next, never
# Cancel: the wizard goes on, never back to the start. The focus shows on
# the page's first control that takes it (the chosen action, the drive
# list, the first file type, the sort box), else on Next; in the advanced
# mode the welcome page keeps it on the mode box, where Enter presses Next
# too. Each page is pictured as it takes the key (keys-sorvane-enter-*).
# Row $1: Enter on the page shown, its focus on $2, leads to the next page.
enter_goes_on() {
  must_focus "$window" "$2" "$1"
  shot "$window" "$tour_name-$1"
  header_mark "$1"
  keys_to "$window" Return
  header_changed_from "$1"
}
start
step enter-typical
enter_goes_on enter-welcome NextBtn
step enter-typical-drive
enter_goes_on enter-drive DriveBox
# The search's found files: Enter presses Recover, whose folder chooser
# opens (Exit would ask whether to leave).
until_ok $event_wait button_place "$window" "Recover >" || fail "enter-drive: no found files after the search"
enter_found=enter-found-files
must_focus "$window" SortComboBox $enter_found
shot "$window" "$tour_name-$enter_found"
keys_to "$window" Return
dialog=$(wait_window "$folder_title")
key_closes $enter_found "$dialog" Escape
close_and_exit "the found files after Enter"
start
mode 1
enter_goes_on enter-advanced-welcome ModeComboBox
step enter-action
enter_goes_on enter-action RecoverDiskBtn
step enter-advanced-drive
enter_goes_on enter-advanced-drive DriveBox
step enter-types
enter_goes_on enter-types ImagesChk
until_ok $event_wait button_place "$window" "Recover >" || fail "enter-types: no found files after the search"
must_focus "$window" SortComboBox enter-advanced-found-files
close_and_exit "the advanced found files after Enter"

layout_verdict
echo "$tour_name: every row passed"
