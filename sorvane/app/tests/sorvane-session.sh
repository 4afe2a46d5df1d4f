# Shell helpers of the tests that drive the recovery wizard (sourced after
# x11-session.sh): its card reader, its window and the command bar's
# buttons, its pages told apart, its questions answered. The sourcing
# script sets title (the window's title as a regular expression), program
# and, for places drawn at another font resolution than 96 dpi, dpi.

# A place measured at 96 dpi, at the session's font resolution.
px() { echo $(($1 * ${dpi:-96} / 96)); }
# The card, its reader and its device: the card image at $work/card.bin
# (its originals beside it), a fake sysfs whose USB card reader holds it as
# sdb with one partition, a /dev of the test's whose sdb and sdb1 are
# copies of it; its size as card_bytes.
card_reader() {
  "$root/scripts/make-card-image" "$work/card.bin" >/dev/null
  mkdir -p "$work/sys" "$work/dev"
  cp "$work/card.bin" "$work/dev/sdb1"
  cp "$work/card.bin" "$work/dev/sdb"
  card_bytes=$(stat -c %s "$work/card.bin")
  add_card_reader "$work/sys" sdb "$card_bytes"
  private_sysfs "$work/sys"
  private_dev "$work/dev"
}
# A card image at $1 whose scan runs until it is stopped: the card, then
# zeros up to 15 TiB (a sparse file). A scan reads every byte, and at 10
# GB/s, more than a machine reads a file's holes, that takes 27 minutes:
# longer than ctest lets a test run, so every question about a running
# scan meets one, however slow a loaded machine makes the test's steps.
long_card_image() {
  cp "$work/card.bin" "$1"
  truncate -s 15T "$1" || fail "no room for a sparse file of 15 TiB in $(dirname "$1")"
}
# The desktop the tour and the keys' table drive the wizard on: the card
# in its reader, a long card image ($work/big.bin), the content server on
# the program's own hosts, a 1024x768 screen and a fresh home.
start_wizard_desktop() {
  card_reader
  mkdir -p "$work/bin" "$work/out"
  long_card_image "$work/big.bin"
  record_opened
  hosts_for sorvane.invalid content >"$work/hosts"
  start_content_server "$work/hosts"
  start_display 1024x768
  fresh_home sorvane
}
# Starts the program (in program_locale) and waits for its window; pid
# is the program itself (exec: a function run in the background is a
# shell of its own, which a signal would end instead of the program, and
# whose children the program's are not).
start() {
  in_program_locale exec "$program" >>"$log" 2>&1 &
  pid=$!
  session_pids+=($pid)
  disown
  window=$(wait_window "$title")
}
# The wizard window's size as W and H.
size() {
  W=$(xwininfo -id "$window" | awk '/Width:/{print $2}')
  H=$(xwininfo -id "$window" | awk '/Height:/{print $2}')
}
# The command bar: its buttons from the window's bottom right (measured at
# 96 dpi, scaled to $dpi).
bar() {
  size
  case $1 in
    next) click_in "$window" $((W - $(px 212))) $((H - $(px 16))) ;;
    exit | finish | cancel) click_in "$window" $((W - $(px 129))) $((H - $(px 16))) ;;
    help) click_in "$window" $((W - $(px 46))) $((H - $(px 16))) ;;
    about) click_in "$window" "$(px 45)" $((H - $(px 16))) ;;
  esac
}
# The Finish page shown: the restore's files can all be on the disk while
# the Restoring page still shows, whose Cancel lies where Finish will.
finish_page() { until_ok $event_wait button_place "$window" Finish || fail "no Finish page after: $1"; }
# The mode list on the welcome page: 0 Typical, 1 Advanced.
mode() {
  size
  click_in "$window" "$(px 230)" $((H - $(px 20)))
  xdotool key Home
  [ "$1" -eq 1 ] && xdotool key Down
  xdotool key Return
}
# The page of step $1 once the program lives and has checked its layout;
# pictured as $tour_name-$1.
step() {
  must_live "$1"
  until_ok $event_wait has_window "$title" || fail "the wizard window is gone after: $1"
  layout_checked "$window"
  shot "$window" "$tour_name-$1"
}
# The card's size typed on the drive page (a device file has none to read).
card_size() {
  click_in "$window" "$(px 26)" "$(px 271)"
  click_in "$window" "$(px 94)" "$(px 294)"
  xdotool key ctrl+a
  xdotool type 64
}
# Pages are told apart by their pictures: waits until the window's picture
# changes from what was saved as $1.
changed_from() {
  until_ok $event_wait pixels_changed "$window" "$work/last-$1.ppm" || fail "the window did not change after: $1"
}
mark() { window_pixels "$window" "$work/last-$1.ppm"; }
# The question's Stop button, left of Continue at its bottom right.
answer_stop() {
  local w h
  w=$(xwininfo -id "$1" | awk '/Width:/{print $2}')
  h=$(xwininfo -id "$1" | awk '/Height:/{print $2}')
  click_in "$1" $((w - $(px 125))) $((h - $(px 18)))
}
# The exit question's check box, then its Exit button.
answer_exit() {
  local w h
  w=$(xwininfo -id "$1" | awk '/Width:/{print $2}')
  h=$(xwininfo -id "$1" | awk '/Height:/{print $2}')
  click_in "$1" "$(px 69)" "$(px 72)"
  click_in "$1" $((w - $(px 45))) $((h - $(px 18)))
}
# Closes the wizard as a user leaves it: Alt+F4, the question that asks
# first, Exit there (answer_exit); the program ends. $1 says what was
# closed, for the failures; with $2 the question is checked (its layout,
# on the work area) and pictured as $tour_name-$2 before the answer.
close_and_exit() {
  local what=$1 picture=${2:-}
  keys_to "$window" alt+F4
  question=$(second_window) || fail "closing $what did not ask"
  if [ -n "$picture" ]; then
    layout_checked "$question"
    must_be_on_work_area "$question" "the question on closing $what"
    shot "$question" "$tour_name-$picture"
  fi
  answer_exit "$question"
  timeout $((event_wait / 10)) tail --pid="$pid" -f /dev/null || fail "the wizard did not end after closing $what"
}
# A second window of the program's title (a question) shows.
asks_again() { [ "$(xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l)" -ge 2 ]; }
# That window.
second_window() {
  until_ok $event_wait asks_again || return 1
  mapped "$title" | grep -v "^$window\$" | head -n 1
}
# The desktop's file chooser: Path typed, accepted (its completion may
# take the first Return). The wait ends when the program has reaped the
# chooser: it keeps its window disabled until then and drops clicks (the
# chooser's window leaving the screen comes earlier). With a second
# argument the chooser leads to the wizard's next page: the page's header
# was kept under that name (header_mark) before the click that opened the
# chooser, and the wait ends when the header changed too (the wizard's
# picture while the chooser shows is no page: the chooser's part of it is
# gone before the program has its answer).
# The chooser is zenity's window (found by its class), titled as the program.
chooser_window() { xdotool search --onlyvisible --classname '^zenity$' 2>/dev/null | head -n 1; }
has_chooser() { [ -n "$(chooser_window)" ]; }
no_chooser() { ! has_chooser; }
choose_file() {
  local chooser
  until_ok $event_wait has_chooser || fail "no file chooser"
  chooser=$(chooser_window)
  [ "$(xdotool getwindowname "$chooser")" = "Quorvale Sorvane Recovery" ] || fail "the file chooser is titled \"$(xdotool getwindowname "$chooser")\""
  timeout 10 xdotool windowactivate --sync "$chooser" >/dev/null 2>&1 || true
  xdotool key ctrl+l ctrl+a
  xdotool type --delay 5 "$1"
  for ((i = 0; i < 50; i++)); do
    no_chooser && break
    xdotool key Return
    until_ok 5 no_chooser && break
  done
  no_chooser || fail "the file chooser stayed"
  until_ok $event_wait chooser_reaped || fail "the program did not take the chooser's answer"
  [ -z "${2:-}" ] || header_changed_from "$2"
}
# The chooser, a child of the program, is gone (not even a zombie): the
# program has its answer and takes clicks again before it reads any more.
chooser_reaped() { ! pgrep -P "$pid" -x zenity; }
# The same for the page's header alone (its title): a click on the command
# bar changes how the bar looks at once, the header only with the page.
header_band=10000x56+0+0
header_mark() { window_pixels "$window" "$work/header-$1.ppm" $header_band; }
header_changed_from() {
  until_ok $event_wait pixels_changed "$window" "$work/header-$1.ppm" $header_band || fail "the page did not change after: $1"
}
# The control that holds the focus in window $1 and where it lies ("Name
# at X Y"), as the program's last layout report of the window says; false
# when the focus shows on none of its controls.
focus_place() {
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || return 1
  awk -v head="@= $name" -v key="@@ $name: focus " '
    $0 == head { at = "" }
    index($0, key) == 1 { at = substr($0, length(key) + 1) }
    END { if (at == "") exit 1; print at }' "$X_LAYOUT_REPORT" 2>/dev/null
}
# The focus shows on window $1's control named $2.
focus_on() { [ "$(focus_place "$1" | sed 's/ at .*//')" = "$2" ]; }
# Waits until it does; row $3 fails naming where the focus is instead.
must_focus() {
  until_ok $event_wait focus_on "$1" "$2" || fail "$3: the focus shows on \"$(focus_place "$1" || echo none of its controls)\", not on $2"
}
