# Shell helpers of the tests that drive the wallpaper calendar (sourced
# after x11-session.sh): its windows, its tray icon and the tray menu.
# The sourcing script sets icon (the icon's window) before the menu opens.

# The desktop the tour and the keys' table drive the calendar on: the
# content server on the program's own hosts and a 1280x800 screen with
# the tray.
start_tray_desktop() {
  mkdir -p "$work/bin" "$work/out"
  record_opened
  hosts_for lumeno.invalid content check editions toc >"$work/hosts"
  start_content_server "$work/hosts"
  start_display 1280x800 tray
}
# The program's windows (X class "quorvale").
program_windows() { xdotool search --onlyvisible --class quorvale 2>/dev/null; }
icon_window() {
  local w
  for w in $(xdotool search --class quorvale 2>/dev/null); do
    xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q "_XEMBED_INFO(_XEMBED_INFO) =" && { echo "$w"; return 0; }
  done
  return 1
}

size_of() {
  W=$(xwininfo -id "$1" | awk '/Width:/{print $2}')
  H=$(xwininfo -id "$1" | awk '/Height:/{print $2}')
}
# The tray menu, opened by the icon's right button: its window.
open_menu() {
  local before w
  before=$(program_windows | sort)
  xdotool mousemove --window "$icon" 8 15 click 3
  for ((t = 0; t < 300; t++)); do
    for w in $(program_windows); do
      grep -qx "$w" <<<"$before" && continue
      # The menu is a pop-up the window manager leaves alone; a desktop
      # window the program makes anew meanwhile is not it.
      xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: yes" || continue
      size_of "$w"
      [ "$H" -gt 300 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  fail "the tray menu did not open"
}
# The menu item $1 pixels below the menu's top (at 96 dpi: 22 pixels an
# item, 9 a separator).
menu_item() {
  local menu
  menu=$(open_menu)
  [ -n "${2:-}" ] && shot "$menu" "$tour_name-menu"
  click_in "$menu" 90 "$1"
}
# Row $1 of the menu (separators are passed over) chosen with the keys,
# sent to the menu's window: the keyboard's focus may still be on a window
# that is going (the one closed before), which ends xdotool's own look-up.
# Return's release finds the menu gone; the next window shows that it came.
# Rows are counted, not measured, so this serves at every resolution.
menu_row() {
  local menu
  menu=$(open_menu)
  xdotool key --window "$menu" --repeat $(($1 + 1)) Down || fail "the keys did not reach the menu"
  xdotool key --window "$menu" Return 2>/dev/null || true
}
# The step $1's window, titled as $2, once the program lives, has shown it
# and checked its layout; pictured as $tour_name-$1. Answers its id.
step() {
  must_live "$1"
  local w
  w=$(wait_window "$2")
  layout_checked "$w"
  shot "$w" "$tour_name-$1"
  echo "$w"
}
# Closes window $1 as its close box does; the program lives on.
close() {
  keys_to "$1" alt+F4
  until_ok $event_wait sh -c "! xdotool search --onlyvisible --class quorvale | grep -qx '$1'" || fail "a window did not close"
  must_live "closing a window"
}
