#!/usr/bin/env bash
# The recovery wizard on a virtual display with a window manager, driven
# like a user with xdotool: Advanced mode, "Parse existing memory card
# image file" on a card from scripts/make-card-image (the path typed in the
# file chooser), the file types, the scan (the window maximised), Check
# All, Recover, the restore folder typed in the folder dialog, Finish and
# Open Folder (a stub xdg-open). The restored files must have the md5 sums
# of the originals, deleted ones too. A second start ends at once,
# closing the window while a scan runs asks first, and the session's end
# then closes it anyway, saving the settings. Each step waits for what
# the program shows of it: a window mapped, a button enabled where its
# layout report places it, a file written.
#   drive-wizard.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1
build=$2
program=$build/bin/sorvane
tour_name=drive-wizard
title='^Quorvale Sorvane Recovery$'
pictures=$build/test-pictures
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/sorvane/app/tests/sorvane-session.sh"
work=$(mktemp -d)
log=$work/program.log
trap 'session_cleanup; rm -rf "$work"' EXIT
mkdir -p "$pictures"

"$root/scripts/make-card-image" "$work/card.bin" >/dev/null
record_opened
start_display 1024x768
fresh_home wizard

start

# From the Welcome page to a scan of the card image $1 (the window
# maximised).
scan_card_image() {
  mode 1
  header_mark welcome
  bar next
  header_changed_from welcome
  # Action: "Parse existing memory card image file", then the desktop's
  # file chooser with the card's path typed in.
  click_in "$window" 25 328
  header_mark action
  bar next
  choose_file "$1" action
  # File types: Next starts the scan.
  bar next
  until_ok $event_wait is_maximised "$window" || fail "not maximised while scanning"
}
scan_card_image "$work/card.bin"
# Found files, once the scan is done (Recover enabled): Check All, then
# Recover opens the folder dialog.
until_ok $event_wait button_place "$window" "Recover >" || fail "the scan never ended"
press_button "$window" "Check All"
press_button "$window" "Recover >"
folder_title='^Choose the folder for the recovered files$'
dialog=$(wait_window "$folder_title")
shot_screen "$tour_name-folder-dialog"
click_in "$dialog" 150 35
xdotool type --delay 5 "$work/restored"
xdotool key Return
wait_gone "$folder_title"
# Finish: Open Folder opens the restore folder.
finish_page "the restore"
press_button "$window" "Open folder"
until_ok $event_wait test -s "$work/opened" || fail "Open Folder did not reach xdg-open"
shot_screen "$tour_name-finish"
grep -qx "$work/restored/" "$work/opened" || fail "Open Folder opened $(cat "$work/opened")"

# Every original, deleted ones too, is among the restored files.
(cd "$work/card.bin.originals" && find . -type f -exec md5sum {} + | awk '{print $1}' | sort -u) >"$work/originals.md5"
(cd "$work/restored" && find . -type f -exec md5sum {} + | awk '{print $1}' | sort -u) >"$work/restored.md5"
missing=$(comm -23 "$work/originals.md5" "$work/restored.md5" | wc -l)
[ "$missing" -eq 0 ] || fail "$missing originals not restored"
[ -n "$(ls "$work/card.bin.originals/deleted")" ] || fail "the card had no deleted files"

# A second start ends at once and shows nothing. (It brings the running
# wizard to the front, which closes an open drop-down list under the
# keys that choose in it: it comes where no keys follow.)
timeout $((event_wait / 10)) "$program" >/dev/null 2>&1 || fail "the second start did not end well ($?)"
[ "$(mapped "$title" | wc -l)" -eq 1 ] || fail "the second start showed a window"

# Closing ends the program from the Finish page.
keys_to "$window" alt+F4
timeout $((event_wait / 10)) tail --pid="$pid" -f /dev/null || fail "the wizard did not end when closed"

# Closing while a scan runs asks first (a long card image).
# A new display: the window manager may still act on the Alt+F4 above
# when the next window takes the same window id.
kill -9 "$display_pid" 2>/dev/null || true
start_display 1024x768
long_card_image "$work/big.bin"
start
scan_card_image "$work/big.bin"
keys_to "$window" alt+F4
second_window >/dev/null || fail "closing during the scan did not ask"
must_live "closing during the scan"
# The session ends under the question while the scan runs (the desktop
# sends SIGTERM): the scan stops and the wizard ends by itself, its
# settings saved on the way.
registry=$XDG_CONFIG_HOME/quorvale/registry.txt
[ -s "$registry" ] || fail "no settings from the runs before"
rm -f "$registry"
kill -TERM "$pid"
timeout $((event_wait / 10)) tail --pid="$pid" -f /dev/null || fail "the wizard did not end at the session's end"
grep -q KXR7 "$registry" || fail "the settings were not saved at the session's end"
echo "drive-wizard: restored $(wc -l <"$work/restored.md5") files, every original among them"
