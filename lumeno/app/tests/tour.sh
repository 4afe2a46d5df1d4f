#!/usr/bin/env bash
# A tour of the wallpaper calendar as a user takes it, started as the
# README says ("lumeno /demo", a fresh home) on a display of its own
# (Xvfb, openbox, trayer) in private namespaces: loopback only, the
# content servers' names mapped to a loopback server. The tray menu
# closed with Escape twice, every tray-menu item, every desktop control
# of the default row (clicked where it is drawn), each settings page
# with a value changed, the journal, quick note and holidays windows,
# printing to a PDF file, About, Help, Subscribe and Check for New
# Pictures (servers that answer, stay silent and fail; an internet that
# answers nothing, a dialog destroyed by another client), Exit. After each
# step the program lives, the step's window is mapped, the files it
# changes did; each window's picture goes to the gallery
# (tour-lumeno-*.png).
#   tour.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1
tour_name=tour-lumeno
source "$root/platform/rtl/testing/x11-session.sh"
source "$root/lumeno/app/tests/lumeno-session.sh"
begin_program_tour lumeno "$@"

start_tray_desktop
fresh_home lumeno
data=$XDG_DATA_HOME/Quorvale/Desktopdemo
settings_title='^Lumenova - Wallpaper Calendar$'

start_program /demo

until_ok $event_wait icon_window || fail "the tray icon never docked"
icon=$(icon_window)
until_ok $event_wait sh -c 'xprop -root _XROOTPMAP_ID | grep -q "pixmap id"' || fail "no wallpaper on the root window"
until_ok $event_wait test -s "$data/wallpaper0.bmp" || fail "no wallpaper file"
must_live start
shot_screen "$tour_name-desktop"

# The file $1 changed from its copy $2.
changed() { ! cmp -s "$1" "$2"; }
# Runs "$@" until the wallpaper changes (a click that lands while the
# desktop's controls are made again after a change is asked again).
wallpaper_changes() {
  cp "$data/wallpaper0.bmp" "$work/wallpaper.before"
  for ((try = 0; try < 5; try++)); do
    "$@"
    until_ok 200 changed "$data/wallpaper0.bmp" "$work/wallpaper.before" && break
  done
  changed "$data/wallpaper0.bmp" "$work/wallpaper.before" || fail "the wallpaper did not change"
  must_live "a wallpaper change"
}

# Escape closes the menu each time it opens; the next opening works (the
# settings below come from it).
for round in 1 2; do
  menu=$(open_menu)
  xdotool key Escape
  until_ok $event_wait sh -c "! xdotool search --onlyvisible --class quorvale | grep -qx '$menu'" || fail "Escape left the menu open ($round)"
  must_live "escape in the menu"
done

# Opened and closed with nothing changed, the settings leave the wallpaper
# as it stands: nothing is drawn or written again. The menu that opens
# after the close shows that the close was handled.
[ -f "$data/wallpaper0.bmp" ] || fail "no wallpaper file before the settings"
stamp=$(stat -c %y "$data/wallpaper0.bmp")
menu_item 13
close "$(wait_window "$settings_title")"
menu=$(open_menu)
xdotool key Escape
until_ok $event_wait sh -c "! xdotool search --onlyvisible --class quorvale | grep -qx '$menu'" || fail "Escape left the menu open"
[ "$(stat -c %y "$data/wallpaper0.bmp")" = "$stamp" ] || fail "the settings closed unchanged wrote the wallpaper again"

# Settings: each page shown, a value changed, closed; the settings file
# holds the change.
cp "$data/lumeno.ini" "$work/ini.before"
menu_item 13 shot
w=$(step settings-images "$settings_title")
click_in "$w" 28 209
click_in "$w" 84 12
shot "$w" "$tour_name-settings-design"
click_in "$w" 140 12
shot "$w" "$tour_name-settings-options"
size_of "$w"
click_in "$w" $((W - 44)) $((H - 18))
wait_gone "$settings_title"
until_ok $event_wait changed "$data/lumeno.ini" "$work/ini.before" || fail "the settings file did not change"

menu_item 35
close "$(step holidays '^Holidays$')"
menu_item 57
close "$(step journal '^Journal$')"

# The quick note keeps what is typed.
menu_item 79
w=$(step quick-note '^Quick Note$')
click_in "$w" 200 150
xdotool type --delay 5 "Tour note"
size_of "$w"
click_in "$w" $((W - 44)) $((H - 17))
wait_gone '^Quick Note$'
quick_note_kept() { [ -n "$(find "$data/Calendars" -name '*.xqnote' -newer "$work/ini.before")" ]; }
until_ok $event_wait quick_note_kept || fail "the quick note was not kept"

# Recover Photos starts the recovery program of the same folder.
menu_item 110
w=$(wait_window '^Quorvale Sorvane Recovery$')
layout_checked "$w"
shot "$w" "$tour_name-recover-photos"
keys_to "$w" alt+F4
wait_gone '^Quorvale Sorvane Recovery$'
must_live "recover photos"

# Printing into a PDF file.
menu_item 132
w=$(step print '^Print$')
click_in "$w" 654 14
until_ok $event_wait sh -c "[ \$(xdotool search --onlyvisible --name '^Print\$' | wc -l) -ge 2 ]" || fail "no print dialog"
dialog=$(mapped '^Print$' | grep -vx "$w" | head -n 1)
layout_checked "$dialog"
shot "$dialog" "$tour_name-print-dialog"
click_in "$dialog" 234 53
xdotool type --delay 5 "$work/out/calendar.pdf"
click_in "$dialog" 246 127
until_ok $event_wait sh -c "pdfinfo '$work/out/calendar.pdf' | grep -q '^Pages:'" || fail "no PDF printed"
size_of "$w"
click_in "$w" $((W - 46)) 14
wait_gone '^Print$'
must_live print

# Slide show options saved, the slide show started and stopped.
cp "$data/lumeno.ini" "$work/ini.before"
menu_item 163
w=$(step slide-options '^Slide Show Options$')
click_in "$w" 224 79
wait_gone '^Slide Show Options$'
menu_item 185
# The slide's form covers the monitor's work area (the screen but the
# panel's strip).
read -r _ _ work_w work_h <<<"$(xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d , | awk '{print $1, $2, $3, $4}')"
slide_form() {
  local w
  for w in $(program_windows); do
    size_of "$w"
    [ "$W" -eq "$work_w" ] && [ "$H" -eq "$work_h" ] && { echo "$w"; return 0; }
  done
  return 1
}
until_ok $event_wait slide_form || fail "no slide show"
shot_screen "$tour_name-slide-show"
# The same item now stops it.
menu_item 185
no_slide_form() { ! slide_form; }
until_ok $event_wait no_slide_form || fail "the slide show stayed"
must_live "slide show"

# Hide Desktop Icons is not available on this desktop: nothing happens.
menu=$(open_menu)
click_in "$menu" 90 216
must_live "hide desktop icons"
# A click beside the menu (on the tray's panel) closes it.
xdotool mousemove 1090 5 click 1
until_ok $event_wait sh -c "! xdotool search --onlyvisible --class quorvale | grep -qx '$menu'" || fail "the menu stayed"

# Run at startup: its submenu's item turns it off and on again; the
# settings file follows each time.
run_at_startup() {
  cp "$data/lumeno.ini" "$work/ini.before"
  menu=$(open_menu)
  xdotool mousemove --window "$menu" 90 247
  until_ok $event_wait sh -c "[ \$(xdotool search --onlyvisible --class quorvale | wc -l) -ge 3 ]" || fail "no run at startup submenu"
  sub=$(program_windows | grep -vx "$menu" | grep -vx "$icon" | tail -n 1)
  shot "$sub" "$tour_name-run-at-startup-$1"
  click_in "$sub" 60 12
  until_ok $event_wait changed "$data/lumeno.ini" "$work/ini.before" || fail "run at startup changed no setting"
  must_live "run at startup"
}
run_at_startup off
run_at_startup on

# Languages: the built-in English chosen again.
menu=$(open_menu)
xdotool mousemove --window "$menu" 90 269
until_ok $event_wait sh -c "[ \$(xdotool search --onlyvisible --class quorvale | wc -l) -ge 3 ]" || fail "no languages submenu"
sub=$(program_windows | grep -vx "$menu" | grep -vx "$icon" | tail -n 1)
shot "$sub" "$tour_name-languages"
click_in "$sub" 60 12
must_live languages

# The online commands (Check for New Pictures reaches the loopback
# servers); whatever they show is pictured and closed. A check ends in a
# window of its answer or, with nothing to show, in the editions test
# the program asks the servers next; its request's own dialog (Download)
# goes first.
online_ended() {
  local before=$1
  [ -z "$(mapped '^Download$')" ] || return 1
  [ -n "$(program_windows | grep -vx "$icon")" ] || tail -n +$((before + 2)) "$work/requests" | awk '$2 ~ /editions/ { found = 1 } END { exit !found }'
}
online() {
  local name=$1 offset=$2 asks=${3:-} before
  before=$(wc -l <"$work/requests")
  menu_item "$offset"
  if [ -n "$asks" ]; then
    until_ok $event_wait sh -c "[ \$(wc -l <'$work/requests') -gt $before ]" || { must_live "$name"; fail "$name reached no server"; }
  fi
  must_live "$name"
  until_ok $event_wait online_ended "$before" || fail "$name neither showed an answer nor went on to the editions test: $(tail -n +$((before + 1)) "$work/requests")"
  for w in $(program_windows | grep -vx "$icon"); do
    layout_checked "$w"
    shot "$w" "$tour_name-$name"
    close "$w"
  done
}
# Subscribe with no edition cached (a fresh home) asks the servers, whose
# empty list is told in a message box of the program's title.
menu_item 300
until_ok $event_wait sh -c "grep -q editions '$work/requests'" || { must_live subscribe; fail "Subscribe asked no server"; }
close "$(step subscribe '^Lumenova - Wallpaper Calendar$')"
online check-new-pictures 322 asks
# The requests carry the build's version, the project's in CMake.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "the build names no project version"
grep -q "version=$version\$" "$work/requests" || fail "no request carried the version $version: $(cat "$work/requests")"
# The servers take the request and never answer: the check's dialog has
# its caption and is left with its close box while the request runs, at
# once; a server that answers with its failure is told as such.
echo silent >"$work/server-mode"
menu_item 322
running=$(step check-silent '^Download$')
keys_to "$running" alt+F4
wait_gone '^Download$' 50
must_live "leaving a check of silent servers"
echo failing >"$work/server-mode"
menu_item 322
close "$(step check-failing '^Lumenova - Wallpaper Calendar$')"
# Neither the servers nor the connection check's hosts answer: Check for
# New Pictures and Subscribe show their request's dialog from the click,
# the check inside it (no server asked meanwhile). The dialog destroyed by
# another client (not closed) ends its request: the next click starts a
# new one.
echo silent-all >"$work/server-mode"
posts=$(grep -c ' /cgi-bin/' "$work/requests" || true)
menu_item 322
running=$(step check-unreachable '^Download$')
xdotool windowclose "$running"
wait_gone '^Download$' 50
must_live "a check's dialog destroyed by another client"
menu_item 322
close "$(step check-unreachable-again '^Download$')"
menu_item 300
close "$(step subscribe-unreachable '^Download$')"
[ "$(grep -c ' /cgi-bin/' "$work/requests" || true)" = "$posts" ] || fail "a server was asked before the connection check answered"
: >"$work/server-mode"

# Plug-ins and Help open their pages in the browser.
menu_item 344
until_ok $event_wait grep -q "plugins" "$work/opened" || fail "Plug-ins opened nothing"
menu_item 375
until_ok $event_wait grep -q "help" "$work/opened" || fail "Help opened nothing"
must_live "help"

# About (the built-in language holds no licence text, so About offers no
# License link).
menu_item 397
close "$(step about '^About$')"

# The desktop controls of the default row, from the left at the bottom
# right: credits, print, previous, next, recover, desktop icons, notes,
# calendar, pictures, settings.
control() { xdotool mousemove $((920 + 36 * $1)) 767 click 1; }
control 0
close "$(step control-credits '^Picture Credits$')"
control 1
close "$(step control-print '^Print$')"
wallpaper_changes control 2
shot_screen "$tour_name-control-previous"
wallpaper_changes control 3
shot_screen "$tour_name-control-next"
control 4
w=$(wait_window '^Quorvale Sorvane Recovery$')
keys_to "$w" alt+F4
wait_gone '^Quorvale Sorvane Recovery$'
control 5
must_live "the desktop icons control"
# The notes control renders the wallpaper again (with the demo's layout
# the picture stays the same: the calendar control hides the notes too).
stamp=$(stat -c %y "$data/wallpaper0.bmp")
rewritten() { [ "$(stat -c %y "$data/wallpaper0.bmp")" != "$stamp" ]; }
for ((try = 0; try < 5; try++)); do
  control 6
  until_ok 200 rewritten && break
done
rewritten || fail "the notes control did nothing"
shot_screen "$tour_name-control-notes"
wallpaper_changes control 7
shot_screen "$tour_name-control-calendar"
control 8
close "$(step control-pictures '^Lumenova - Wallpaper Calendar $')"
control 9
close "$(step control-settings "$settings_title")"

# Exit ends the program.
menu_item 428
timeout 60 tail --pid="$pid" -f /dev/null || fail "Exit did not end the program"
layout_verdict

# At 144 dpi (the desktop's font resolution): the program started again
# shows each window of its menu, chosen with the keys (rows are counted,
# not measured), for the layout check; Escape closes the menu first.
xrdb -merge <<<"Xft.dpi: 144" || fail "cannot set the font resolution"
: >"$X_LAYOUT_REPORT"
start_program /demo
until_ok $event_wait icon_window || fail "the tray icon never docked at 144 dpi"
icon=$(icon_window)
menu=$(open_menu)
xdotool key Escape
until_ok $event_wait sh -c "! xdotool search --onlyvisible --class quorvale | grep -qx '$menu'" || fail "Escape left the menu open at 144 dpi"
at_144() {
  local w
  menu_row "$1"
  w=$(step "$2-144" "$3")
  [ -z "${4:-}" ] || "$4" "$w"
  close "$w"
}
# The settings' other pages, their tabs where they are drawn at 144 dpi.
settings_pages() {
  click_changes "$1" 126 18
  shot "$1" "$tour_name-settings-design-144"
  click_changes "$1" 210 18
  shot "$1" "$tour_name-settings-options-144"
}
at_144 0 settings "$settings_title" settings_pages
at_144 1 holidays '^Holidays$'
at_144 2 journal '^Journal$'
at_144 3 quick-note '^Quick Note$'
at_144 5 print '^Print$'
at_144 6 slide-options '^Slide Show Options$'
at_144 15 about '^About$'
menu_row 16
timeout 60 tail --pid="$pid" -f /dev/null || fail "Exit did not end the program at 144 dpi"
layout_verdict
echo "$tour_name: every step passed"
