# Shell helpers for the tests that drive a real program on a display of
# their own (sourced by bash): a virtual X server, a window manager and a
# tray host, windows found by their titles, pictures of windows for the
# gallery. Every wait asks for its event again and again up to a bound;
# nothing waits for a fixed time.
# The sourcing script sets: work (a private folder), pictures (the
# gallery folder), log (the program's output) and, while one runs, pid.

session_pids=()
# The bound of a wait for an event, in tenths of a second: two minutes, as
# the C++ tests' EventWaitLimit (a loaded machine is slow, never stuck).
event_wait=1200
session_cleanup() {
  for p in "${session_pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
}
# Ends the test with a picture of the screen and the program's output;
# the layout reports and the places of the windows checked (window_log)
# go to the gallery beside the picture, to tell which state a finding
# came from.
fail() {
  echo "${tour_name:-test}: $*" >&2
  if [ -n "${pictures:-}" ] && [ -n "${work:-}" ]; then
    cp "${X_LAYOUT_REPORT:-/nonexistent}" "$pictures/${tour_name:-test}-layout-report.txt" 2>/dev/null || true
    cp "$work/window-log" "$pictures/${tour_name:-test}-windows.txt" 2>/dev/null || true
  fi
  if [ -n "${DISPLAY:-}" ]; then
    xwd -root -silent 2>/dev/null | convert xwd:- "$pictures/${tour_name:-test}-failure.png" 2>/dev/null || true
  fi
  sed 's/^/  program: /' "$log" >&2 2>/dev/null || true
  exit 1
}
# Runs "$@" until it succeeds, 0.1 s apart, for at most Tries tenths of a
# second. The bound is a time, not a count: on a loaded machine a try that
# starts X tools can take longer than the pause, and 1200 of them took ten
# minutes where two were meant. At least one try is made.
until_ok() {
  local until=$((${EPOCHREALTIME//[!0-9]/} + $1 * 100000))
  shift
  while :; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    ((${EPOCHREALTIME//[!0-9]/} < until)) || return 1
    sleep 0.1
  done
}
# Starts "$@" beside the test; killed when the test ends.
beside() {
  "$@" >/dev/null 2>&1 &
  session_pids+=($!)
  disown
}
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
wm_up_or_gone() { wm_up || ! kill -0 "$1" 2>/dev/null; }
# A display number of this session alone, from 100 on (servers outside
# private namespaces count from 0): in a private network namespace every
# server finds :0 free, and two servers of one number compile their
# keymaps into the same file (server-N.xkm), which breaks the one that
# starts second. The lock lasts as long as the session's processes.
claim_display_number() {
  local n
  for ((n = 100; n < 1000; n++)); do
    { exec {display_lock}>>"/tmp/.x-test-display-$n"; } 2>/dev/null || continue
    flock -n "$display_lock" && { display_number=$n; return 0; }
    exec {display_lock}>&-
  done
  fail "no free display number"
}
# A display of WIDTHxHEIGHT with openbox and, when asked, a tray host
# (trayer); the server's process is display_pid. Monitors: "one" (Xvfb, the
# default), or two of that size, "side" by side or "stacked" one above the
# other (Xorg with the dummy driver: Xvfb ignores xrandr --setmonitor).
# -noreset: a server resets when its last client leaves, and a client
# that connects during the reset is refused (openbox behind a probe).
start_display() {
  local size=$1 tray=${2:-} monitors=${3:-one}
  rm -f "$work/ready"
  mkfifo "$work/ready"
  claim_display_number
  case $monitors in
    one) Xvfb ":$display_number" -displayfd 3 -nolock -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$work/ready" 2>"$work/xvfb.log" & ;;
    side | stacked) start_xorg_dummy "$size" ;;
    *) fail "no such monitor layout: $monitors" ;;
  esac
  display_pid=$!
  session_pids+=($display_pid)
  disown
  local display
  read -r -t $((event_wait / 10)) display <"$work/ready" || fail "the X server did not start: $(tail -n 5 "$work/xvfb.log")"
  export DISPLAY=:$display
  [ "$monitors" = one ] || two_monitors "$size" "$monitors"
  # The server's first synthetic key brings a new keymap, and openbox takes
  # all its key bindings again when it hears of one: a key no binding uses,
  # pressed before it starts, keeps a later Alt+F4 from coming meanwhile.
  xdotool key shift || fail "xdotool cannot send keys"
  # openbox's own words go to the report when it does not come up.
  openbox >"$work/openbox.log" 2>&1 &
  local wm=$!
  session_pids+=($wm)
  disown
  until_ok $event_wait wm_up_or_gone "$wm" || true
  wm_up || fail "no window manager$(kill -0 "$wm" 2>/dev/null || echo " (openbox ended)"): $(cat "$work/openbox.log")"
  if [ -n "$tray" ]; then
    beside trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 --SetPartialStrut true
    until_ok $event_wait xwininfo -name panel || fail "no tray host"
  fi
}
# Xorg with the dummy video driver in the background, one output of
# WIDTHxHEIGHT configured (platform/rtl/testing/XorgDummy.cpp explains the
# choices); its display number goes to $work/ready. The server itself, not
# the /usr/bin/Xorg wrapper, which a user without a console may not pass.
start_xorg_dummy() {
  local w=${1%x*} h=${1#*x} program
  for program in /usr/lib/xorg/Xorg /usr/libexec/Xorg ""; do [ -x "$program" ] && break; done
  [ -n "$program" ] && [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    { echo "no Xorg with the dummy driver (xserver-xorg-core, xserver-xorg-video-dummy): skipped"; exit 77; }
  cat >"$work/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "AutoBindGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 262144
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "${w}x${h}q" $(mode_timings "$w" "$h")
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "${w}x${h}q"
  EndSubSection
EndSection
CONF
  "$program" ":$display_number" -displayfd 3 -config "$work/xorg.conf" -logfile "$work/xorg.log" -noreset \
    +extension RANDR -nolisten tcp -keeptty -novtswitch -sharevts 3>"$work/ready" >"$work/xvfb.log" 2>&1 &
}
# A mode's timings at about 30 Hz (the dummy driver checks the clock of a
# configured mode: 11 to 300 MHz).
mode_timings() {
  awk -v w="$1" -v h="$2" 'BEGIN { c = (w + 32) * (h + 8) * 30 / 1e6; if (c < 12) c = 12
    printf "%.2f %d %d %d %d %d %d %d %d", c, w, w + 8, w + 16, w + 32, h, h + 2, h + 4, h + 8 }'
}
# Two monitors of WIDTHxHEIGHT, the second right of the first ("side") or
# below it ("stacked"), as xrandr sets them; fails unless the server then
# lists both.
two_monitors() {
  local w=${1%x*} h=${1#*x} at
  [ "$2" = side ] && at=${w}x0 || at=0x$h
  xrandr --addmode DUMMY1 "${w}x${h}q" &&
    xrandr --output DUMMY0 --mode "${w}x${h}q" --pos 0x0 --primary --output DUMMY1 --mode "${w}x${h}q" --pos "$at" ||
    fail "xrandr cannot show two monitors of $1"
  [ "$(monitor_rects | wc -l)" -eq 2 ] || fail "the server lists no two monitors: $(xrandr --listmonitors)"
}
# The server's monitors, one "left top width height" line each.
monitor_rects() {
  xrandr --listmonitors | sed -n 's|^ *[0-9]*: [^ ]* \([0-9]*\)/[0-9]*x\([0-9]*\)/[0-9]*+\([0-9]*\)+\([0-9]*\).*|\3 \4 \1 \2|p'
}
# Window $1's rectangle on the screen with its frame, "left top width
# height" (the frame's extents as the window manager tells them).
outer_rect() {
  local info x y w h l=0 r=0 t=0 b=0 extents
  # One look: a window that goes meanwhile (a tooltip) fails, not 0 0 0 0.
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  read -r x y w h < <(awk '/Absolute upper-left X:/{x = $4} /Absolute upper-left Y:/{y = $4}
    /Width:/{w = $2} /Height:/{h = $2} END {print x, y, w, h}' <<<"$info")
  [ -n "$h" ] || return 1
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
  [ -z "$extents" ] || read -r l r t b <<<"$extents"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Window $1 stands whole where the window manager put it: viewable, its
# frame (the window manager's parent of it) holding it with the extents
# it tells. A window restored from minimised is mapped and active while
# openbox still grows its frame from the icon's place, the window itself
# partly off the screen, where its pixels cannot be read.
frame_settled() {
  local parent info
  info=$(xwininfo -id "$1" -children) || return 1
  parent=$(awk '/Parent window id:/{print $4}' <<<"$info")
  [ "$(xwininfo -id "$1" | awk '/Map State:/{print $3}')" = IsViewable ] || return 1
  [ "$parent" != "$(xwininfo -root | awk '/Window id:/{print $4}')" ] || return 0
  [ "$(xwininfo -id "$parent" | awk '/Absolute upper-left X:/{x = $4} /Absolute upper-left Y:/{y = $4}
    /Width:/{w = $2} /Height:/{print x, y, w, $2}')" = "$(outer_rect "$1")" ]
}
# Brings window $1 back from minimised, as its task button does, and waits
# until it stands whole.
unminimise() {
  timeout 10 xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
  until_ok $event_wait frame_settled "$1" || fail "the window $1 did not come back whole: frame $(xwininfo -id "$1" -children | awk '/Parent window id:/{print $4}'), $(outer_rect "$1")"
}
# How wide window $1's title is drawn in its frame while it is active, in
# pixels from its first letter to its last: the theme's active title text
# is pure white, nothing else in the title bar is. A title the window
# manager cut short ("Quorvale… Recovery") is narrower than the same
# title drawn whole.
title_ink_width() {
  local l t w h ft
  read -r l t w h <<<"$(outer_rect "$1")"
  ft=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d , | awk '{print $3}')
  [ "${ft:-0}" -gt 0 ] || return 1
  xwd -root -silent | convert xwd:- -crop "${w}x${ft}+${l}+${t}" +repage -fill black +opaque '#ffffff' -trim -format %w info:
}
# Window $1, frame included, lies within the work area of one monitor
# (the monitor's rectangle and the desktop's work area, _NET_WORKAREA).
on_work_area() { rect_on_work_area "$(outer_rect "$1")"; }
# The same for a rectangle "left top width height".
rect_on_work_area() {
  local rect=$1 area
  area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d , | awk '{print $1, $2, $3, $4}')
  monitor_rects | awk -v r="$rect" -v a="$area" '
    BEGIN { split(r, R, " "); split(a, A, " ") }
    { l = $1 > A[1] ? $1 : A[1]; t = $2 > A[2] ? $2 : A[2]
      rr = $1 + $3 < A[1] + A[3] ? $1 + $3 : A[1] + A[3]; bb = $2 + $4 < A[2] + A[4] ? $2 + $4 : A[2] + A[4]
      if (R[1] >= l && R[2] >= t && R[1] + R[3] <= rr && R[2] + R[4] <= bb) found = 1 }
    END { exit !found }'
}
# Fails unless window $1 (named $2 in the message) is on the work area.
must_be_on_work_area() { must_rect_be_on_work_area "$(outer_rect "$1")" "$2"; }
must_rect_be_on_work_area() {
  rect_on_work_area "$1" || fail "$2 reaches off the work area: $1 (left top width height) on monitors $(monitor_rects | tr '\n' ';') work area $(xprop -root _NET_WORKAREA | sed -n 's/.*= //p')"
}
# A pop-up that goes by itself (a tooltip): "$@" shows it and answers its
# window; its rectangle and picture ($2 of the gallery) are taken while it
# shows, asked again (at most ten times) when it went meanwhile; fails
# naming $1 when it is off the work area.
check_pop_up() {
  local name=$1 picture=$2 w rect try
  shift 2
  for ((try = 0; try < 10; try++)); do
    w=$("$@") || fail "no $name"
    rect=$(outer_rect "$w" 2>/dev/null) || continue
    must_rect_be_on_work_area "$rect" "$name"
    shot "$w" "$picture" 2>/dev/null && return 0
  done
  fail "$name went before it could be pictured, ten times"
}

# A fresh home, XDG folders and runtime folder under $work/$1; the
# programs' layout reports go to $work/layout-report.
fresh_home() {
  local h=$work/$1
  mkdir -p "$h/home" "$h/data" "$h/config" "$h/cache" "$h/run"
  chmod 700 "$h/run"
  export HOME=$h/home XDG_DATA_HOME=$h/data XDG_CONFIG_HOME=$h/config XDG_CACHE_HOME=$h/cache XDG_RUNTIME_DIR=$h/run
  unset XDG_CURRENT_DESKTOP X_PRESENTER
  export X_LAYOUT_REPORT=$work/layout-report
}
# The program is still running.
alive() { kill -0 "$pid" 2>/dev/null && ! grep -q '^State:.*zombie' "/proc/$pid/status" 2>/dev/null; }
must_live() { alive || fail "the program ended after: $*"; }
# Process $1 catches signal number $2: a handler of its own is installed
# (its SigCgt in /proc). Sent before that, the signal takes its default
# action.
catches() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  [ -n "$mask" ] && (((16#$mask >> ($2 - 1)) & 1))
}
# The mapped top-level windows whose title matches the regular expression.
mapped() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
has_window() { [ -n "$(mapped "$1")" ]; }
no_window() { [ -z "$(mapped "$1")" ]; }
# Waits for a mapped window of that title and answers its id.
wait_window() {
  until_ok "${2:-$event_wait}" has_window "$1" || fail "no window \"$1\""
  mapped "$1" | head -n 1
}
wait_gone() { until_ok "${2:-$event_wait}" no_window "$1" || fail "the window \"$1\" stayed"; }
# Loads the shell variables X, Y, WIDTH, HEIGHT of window $1 (its frame
# excluded: the client area's place on the screen).
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
# Clicks at a point of window $1 (button $4, 1 by default).
click_in() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }
# The screen's picture as the file $1 (ImageMagick's output; options for
# it follow). xwd walks the window tree and ends on a window that went
# meanwhile (BadWindow, a program's pop-up closing): asked again then, at
# most ten times.
screen_picture() {
  local out=$1 try
  shift
  for ((try = 0; try < 10; try++)); do
    xwd -root -silent 2>/dev/null | convert xwd:- "$@" "$out" 2>/dev/null && return 0
  done
  return 1
}
# A picture of window $1 as pictures/$2.png (the screen's part it covers).
shot() {
  local x y w h
  x=$(xwininfo -id "$1" | awk '/Absolute upper-left X:/{print $4}')
  y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y:/{print $4}')
  w=$(xwininfo -id "$1" | awk '/Width:/{print $2}')
  h=$(xwininfo -id "$1" | awk '/Height:/{print $2}')
  screen_picture "$pictures/$2.png" -crop "${w}x${h}+${x}+${y}" +repage || fail "no picture of $2"
}
# The pixels of window $1 into the file $2, cropped to the geometry $3
# when given. A PPM holds the pixels and the size alone: a PNG also holds
# the second it was made, so two pictures of the same pixels differ.
window_pixels() { xwd -silent -id "$1" | convert xwd:- ${3:+-crop "$3" +repage} "ppm:$2"; }
# The pixels of window $1 (cropped to $3) differ from those in the file $2.
pixels_changed() { window_pixels "$1" "$2.now" "${3:-}" && ! cmp -s "$2.now" "$2"; }
# Clicks at $2 $3 in window $1 and waits until its picture changed.
click_changes() {
  window_pixels "$1" "$work/before.ppm"
  click_in "$@"
  until_ok $event_wait pixels_changed "$1" "$work/before.ppm" || fail "the window did not change after a click at $2 $3"
}
shot_screen() { screen_picture "$pictures/$1.png" || fail "no picture of $1"; }
# Brings window $1 to the front and presses keys there, as the keyboard
# does (the window manager sees them: alt+F4 closes the window).
keys_to() {
  local w=$1
  shift
  for ((i = 0; i < 100; i++)); do
    timeout 2 xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    if [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ]; then
      xdotool key "$@" 2>/dev/null || true
      return 0
    fi
    sleep 0.1
  done
  fail "the window $w never came to the front"
}

# Runs the calling script again ("$0" "$@") in user, mount and network
# namespaces of its own and exits with its code: the machine's devices,
# network and name lookups stay out of reach; only loopback is up. Exits
# 77 (skipped) where the system allows no such namespaces. In the new
# namespaces it only brings loopback up.
enter_private_namespaces() {
  if [ -z "${X_PRIVATE_NAMESPACES:-}" ]; then
    unshare -rmn true 2>/dev/null || { echo "no user namespaces here: skipped"; exit 77; }
    local code=0
    X_PRIVATE_NAMESPACES=1 unshare -rmn -- bash "$0" "$@" || code=$?
    exit $code
  fi
  ip link set lo up || fail "no loopback"
}
# Documents and addresses the program opens are written to $work/opened
# instead: an xdg-open of the tour's own first on the PATH.
record_opened() {
  mkdir -p "$work/bin"
  cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened"
STUB
  chmod +x "$work/bin/xdg-open"
  export PATH=$work/bin:$PATH
}
# The start every tour shares: a work folder made outside the namespaces
# (and removed there when the tour ends), the tour run again inside them,
# the session's programs ended with it. Call as: begin_tour "$@".
begin_tour() {
  # A locale asked for that the machine lacks skips the test
  # (scripts/setup generates the ones the tests use).
  if [ -n "${program_locale:-}" ] && ! locale -a 2>/dev/null | grep -qix "${program_locale%%.*}\.utf-*8"; then
    echo "the locale $program_locale is not generated here (scripts/setup makes it): skipped"
    exit 77
  fi
  mkdir -p "$pictures"
  if [ -z "${X_PRIVATE_NAMESPACES:-}" ]; then
    work=$(mktemp -d)
    export X_TOUR_WORK=$work
    trap 'rm -rf "$work"' EXIT
  fi
  work=$X_TOUR_WORK
  log=$work/program.log
  enter_private_namespaces "$@"
  trap session_cleanup EXIT
  # A command that fails outside a test of its own ends the tour (set -e)
  # saying which, with the screen's picture. Functions see the trap too
  # (set -E), and so do command substitutions, where a search that finds
  # nothing is an answer, not a failure: only the tour's own shell ends.
  set -E
  trap '[ "$BASHPID" != "$$" ] || fail "stopped at line $LINENO: $BASH_COMMAND"' ERR
}
# The start of a tour or row of the program $1 of the build, called as
# begin_program_tour NAME "$@" by a script run as "SCRIPT SOURCE_DIR
# BUILD_DIR ...": build, program (BUILD_DIR/bin/NAME) and pictures (the
# gallery) are set, then begin_tour. The script sets tour_name first.
begin_program_tour() {
  local name=$1
  shift
  build=$2
  program=$build/bin/$name
  pictures=$build/test-pictures
  begin_tour "$@"
}
# Runs "$@" in the locale program_locale names (de_DE.UTF-8, say), where
# one is set: LANG, LC_ALL and LANGUAGE in that command's environment
# alone, so the tools of the test (xdotool, xprop, ImageMagick) keep
# parsing numbers and names as they do.
in_program_locale() {
  if [ -n "${program_locale:-}" ]; then
    LANG=$program_locale LC_ALL=$program_locale LANGUAGE=${program_locale%%.*} "$@"
  else
    "$@"
  fi
}
# Starts the program with the arguments "$@" (in program_locale), its
# output in the log, ended with the session; pid is its process (exec:
# a function run in the background is a shell of its own, which a signal
# would end instead of the program).
start_program() {
  in_program_locale exec "$program" "$@" >>"$log" 2>&1 &
  pid=$!
  session_pids+=($pid)
  disown
}
# Host names of the file $1 (hosts(5)) instead of the machine's.
private_hosts() { mount --bind "$1" /etc/hosts || fail "cannot map the host names"; }
# The folder $1 as /sys: block devices as the test makes them.
private_sysfs() { mount --bind "$1" /sys || fail "cannot place the test's sysfs"; }
# The folder $1 as /dev, with the machine's null, zero and random devices
# in it; the test puts its own "devices" (image files) there.
private_dev() {
  local d=$1 n
  mkdir -p "$d/shm" "$d/pts"
  for n in null zero full random urandom tty; do
    touch "$d/$n"
    mount --bind "/dev/$n" "$d/$n" || fail "cannot bind /dev/$n"
  done
  ln -sfn /proc/self/fd "$d/fd"
  ln -sfn /proc/self/fd/0 "$d/stdin"
  ln -sfn /proc/self/fd/1 "$d/stdout"
  ln -sfn /proc/self/fd/2 "$d/stderr"
  mount --rbind "$d" /dev || fail "cannot place the test's /dev"
}
# A block device in the sysfs under $1: disk $2 (removable, behind a USB
# card reader) of $3 bytes with one partition ${2}1 of the same size.
add_card_reader() {
  local sys=$1 name=$2 bytes=$3 folder
  folder=$sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/$name
  mkdir -p "$folder/device" "$folder/${name}1" "$sys/block"
  echo "8:16" >"$folder/dev"
  echo $((bytes / 512)) >"$folder/size"
  echo 1 >"$folder/removable"
  echo "Generic" >"$folder/device/vendor"
  echo "Card Reader" >"$folder/device/model"
  echo 1 >"$folder/${name}1/partition"
  echo "8:17" >"$folder/${name}1/dev"
  echo $((bytes / 512)) >"$folder/${name}1/size"
  ln -s "../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/$name" "$sys/block/$name"
}

# The content and check servers of the programs on this namespace's
# loopback port 80, every host name of the file $1 mapped to it; the
# requests go to $work/requests; "silent" or "failing" in
# $work/server-mode changes how its CGI scripts answer (content-server.py).
start_content_server() {
  local hosts=$1
  : >"$work/requests"
  mkfifo "$work/server-in"
  : >"$work/server-mode"
  python3 "$(dirname "${BASH_SOURCE[0]}")/content-server.py" 80 "$work/requests" "$work/server-mode" <"$work/server-in" >"$work/server-out" 2>&1 &
  session_pids+=($!)
  disown
  exec 9>"$work/server-in"
  until_ok $event_wait grep -q ready "$work/server-out" || fail "the content server did not start"
  private_hosts "$hosts"
}
# Host lines for 127.0.0.1: NAME.{a..f}.KIND.DOMAIN with and without "www."
hosts_for() {
  local domain=$1 kind d
  shift
  echo "127.0.0.1 localhost"
  for kind in "$@"; do
    for d in a b c d e f; do echo "127.0.0.1 $d.$kind.$domain www.$d.$kind.$domain"; done
  done
}

# The programs' layout reports (X_LAYOUT_REPORT, set by fresh_home: the
# programs append each window's layout findings there).
# Waits until the program has checked the layout of window $1.
layout_checked() {
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || fail "the window $1 is gone"
  until_ok $event_wait grep -qxF "== $name" "$X_LAYOUT_REPORT" || fail "no layout check of the window \"$name\""
  window_log "$1" "$name"
}
# Notes window $1 (titled $2) as it is now: the layout reports written so
# far, its place with its frame, its state.
window_log() {
  echo "$(grep -c . "$X_LAYOUT_REPORT" 2>/dev/null) lines reported; $2: $(outer_rect "$1" 2>/dev/null) (left top width height) $(xprop -id "$1" _NET_WM_STATE 2>/dev/null)" >>"$work/window-log"
}
# Every finding any layout check wrote (the pages of a wizard share one
# window); fails naming them all.
layout_verdict() {
  local found
  found=$( (grep -v '^== \|^@[=@] ' "$X_LAYOUT_REPORT" 2>/dev/null || true) | sort -u)
  [ -z "$found" ] || fail "layout findings in the windows shown:
$found"
}

# A window's states as a user changes them, each checked by the program's
# layout check at the window's new size (it reports a window again when
# its size changed) and on the work area (frame included).
# How many layout reports of window $1's title the program wrote so far.
layout_reports() {
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || fail "the window $1 is gone"
  grep -cxF "== $name" "$X_LAYOUT_REPORT" 2>/dev/null || true
}
# Waits for a layout report of window $1 after the first $2 ones.
layout_checked_after() {
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || fail "the window $1 is gone"
  until_ok $event_wait sh -c '[ "$(grep -cxF "== $1" "$2")" -gt "$3" ]' - "$name" "$X_LAYOUT_REPORT" "$2" ||
    fail "no layout check of \"$name\" at its new size"
  window_log "$1" "$name"
}
# Where the button captioned $2 lies in window $1's client area ("X Y"),
# as the program's last layout report of the window placed it.
button_place() {
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || return 1
  awk -v head="@= $name" -v key="@@ $name: $2 at " '
    $0 == head { at = "" }
    index($0, key) == 1 { at = substr($0, length(key) + 1) }
    END { if (at == "") exit 1; print at }' "$X_LAYOUT_REPORT" 2>/dev/null
}
# Presses the button captioned $2 of window $1 with the pointer.
press_button() {
  local at
  at=$(until_ok $event_wait button_place "$1" "$2" && button_place "$1" "$2") || fail "no button \"$2\" in the window $1"
  click_in "$1" $at
}
# The window manager offers the action $2 (MAXIMIZE_HORZ, RESIZE) on $1.
wm_allows() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q "_NET_WM_ACTION_$2"; }
is_maximised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
not_maximised() { ! is_maximised "$1"; }
# A double click on window $1's title bar (openbox then maximises it or
# restores it).
title_double_click() {
  local l t w h extents fl fr ft fb
  read -r l t w h <<<"$(outer_rect "$1")"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
  read -r fl fr ft fb <<<"$extents"
  xdotool mousemove $((l + w / 2)) $((t + ft / 2)) click --repeat 2 --delay 80 1
}
# Window $1's maximised state toggled from its title bar as a user does
# it (openbox maximises or restores); waits until the state is $3
# (is_maximised or not_maximised) and the program checked the window at
# its new size; it lies on the work area; its picture is $2.
toggle_maximised() {
  local n
  n=$(layout_reports "$1")
  title_double_click "$1"
  until_ok $event_wait "$3" "$1" || fail "$2: a double click on the title bar did not make it ${3//_/ }"
  layout_checked_after "$1" "$n"
  must_be_on_work_area "$1" "$2"
  shot "$1" "$2"
}
# Window $1 in each of its states: maximised and restored from its title
# bar (from the state it is in, and back), and resized by the window
# manager (when it may be); after each the program checks it again, it
# lies on the work area and its picture goes to the gallery as
# $2-maximised, -restored and -resized. A window the window manager may
# not maximise or resize skips that step.
window_states() {
  local w=$1 name=$2 n cw ch
  if wm_allows "$w" MAXIMIZE_HORZ; then
    if is_maximised "$w"; then
      toggle_maximised "$w" "$name-restored" not_maximised
    else
      toggle_maximised "$w" "$name-maximised" is_maximised
      toggle_maximised "$w" "$name-restored" not_maximised
    fi
  fi
  if wm_allows "$w" RESIZE; then
    read -r cw ch <<<"$(resized_size "$w")"
    [ "$cw $ch" != "$(xwininfo -id "$w" | awk '/Width:/{w = $2} /Height:/{print w, $2}')" ] || return 0
    n=$(layout_reports "$w")
    xdotool windowsize "$w" "$cw" "$ch"
    layout_checked_after "$w" "$n"
    must_be_on_work_area "$w" "$name resized"
    shot "$w" "$name-resized"
  fi
  if wm_allows "$w" MAXIMIZE_HORZ; then
    toggle_maximised "$w" "$name-maximised" is_maximised
  fi
}
# Window $1 keeps its size when the window manager maximises it (a
# wizard's page that refuses a maximise): a double click on its title bar
# maximises it and the program takes that back. The wait follows the
# window's events (xev): a size other than its own, then its own again,
# not maximised. The program checked the window again, it lies on the
# work area and its picture is $2-after-maximise.
refused_maximise() {
  local w=$1 name=$2 own events=$work/events-$1
  own=$(xwininfo -id "$w" | awk '/Width:/{w = $2} /Height:/{print w "x" $2}')
  listen_to "$w" "$name"
  : >"$events"
  title_double_click "$w"
  until_ok $event_wait taken_back "$w" "$events" "$own" || fail "$name: a maximise was not taken back (sizes $(sizes_heard "$events" | tr '\n' ' '))"
  layout_checked "$w"
  must_be_on_work_area "$w" "$name after a maximise"
  shot "$w" "$name-after-maximise"
}
# Window $1 keeps its size and place when the window manager resizes it (a
# wizard's page that refuses a resize): resized with xdotool (as
# resized_size picks), the program takes that back. The wait follows the
# window's events as refused_maximise's does; the frame is where it was,
# the program checked the window again, it lies on the work area and its
# picture is $2-after-resize.
refused_resize() {
  local w=$1 name=$2 own place cw ch events=$work/events-$1
  own=$(xwininfo -id "$w" | awk '/Width:/{w = $2} /Height:/{print w "x" $2}')
  place=$(outer_rect "$w")
  read -r cw ch <<<"$(resized_size "$w")"
  [ "${cw}x$ch" != "$own" ] || return 0
  listen_to "$w" "$name"
  : >"$events"
  xdotool windowsize "$w" "$cw" "$ch"
  until_ok $event_wait taken_back "$w" "$events" "$own" || fail "$name: a resize was not taken back (sizes $(sizes_heard "$events" | tr '\n' ' '))"
  until_ok $event_wait placed_at "$w" "$place" || fail "$name: a resize taken back moved the window from $place to $(outer_rect "$w")"
  layout_checked "$w"
  must_be_on_work_area "$w" "$name after a resize"
  shot "$w" "$name-after-resize"
}
# Logs window $1's structure and property events (xev) to
# $work/events-$1, from now until the session ends; once for a window.
listen_to() {
  local events=$work/events-$1
  [ ! -e "$events.listening" ] || return 0
  xev -id "$1" -event structure -event property >>"$events" 2>&1 &
  session_pids+=($!)
  # Listening once a property change of the test's own is heard.
  until_ok $event_wait sh -c 'xprop -id "$1" -f _X_TEST_MARK 8s -set _X_TEST_MARK 1 && grep -q _X_TEST_MARK "$2"' - "$1" "$events" ||
    fail "$2: no events of the window"
  : >"$events.listening"
}
# Window $1's frame lies at $2 (outer_rect's "left top width height").
placed_at() { [ "$(outer_rect "$1")" = "$2" ]; }
# The sizes the configure events in the file $1 told, one a line.
sizes_heard() { sed -n 's/.* width \([0-9]*\), height \([0-9]*\),.*/\1x\2/p' "$1"; }
# The file $2 of window $1's events told another size than $3 and then $3
# again, and the window is not maximised.
taken_back() {
  local heard
  heard=$(sizes_heard "$2")
  grep -qvx "$3" <<<"$heard" && [ "$(tail -n 1 <<<"$heard")" = "$3" ] && not_maximised "$1"
}
# The work area of the monitor that holds the middle of window $1, "left
# top right bottom".
monitor_work_area() {
  local rect area
  rect=$(outer_rect "$1")
  area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d , | awk '{print $1, $2, $3, $4}')
  monitor_rects | awk -v r="$rect" -v a="$area" '
    BEGIN { split(r, R, " "); split(a, A, " "); x = R[1] + R[3] / 2; y = R[2] + R[4] / 2 }
    x >= $1 && x < $1 + $3 && y >= $2 && y < $2 + $4 && !done {
      l = $1 > A[1] ? $1 : A[1]; t = $2 > A[2] ? $2 : A[2]
      r = $1 + $3 < A[1] + A[3] ? $1 + $3 : A[1] + A[3]; b = $2 + $4 < A[2] + A[4] ? $2 + $4 : A[2] + A[4]
      print l, t, r, b; done = 1 }'
}
# A new client size for window $1 as a user drags its corner: up to 120 x
# 90 larger where its monitor's work area has room, else 60 x 40 smaller
# (not below the least size the window asks for).
resized_size() {
  local l t ow oh al at ar ab cw ch dw dh minw minh
  read -r l t ow oh <<<"$(outer_rect "$1")"
  read -r al at ar ab <<<"$(monitor_work_area "$1")"
  [ -n "$ab" ] || fail "window $1 lies on no monitor: $(outer_rect "$1")"
  cw=$(xwininfo -id "$1" | awk '/Width:/{print $2}')
  ch=$(xwininfo -id "$1" | awk '/Height:/{print $2}')
  dw=$((ar - l - ow)) dh=$((ab - t - oh))
  ((dw <= 120)) || dw=120
  ((dh <= 90)) || dh=90
  ((dw > 8)) || dw=-60
  ((dh > 8)) || dh=-40
  read -r minw minh <<<"$(xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')"
  cw=$((cw + dw)) ch=$((ch + dh))
  ((cw >= ${minw:-0})) || cw=$minw
  ((ch >= ${minh:-0})) || ch=$minh
  echo "$cw $ch"
}

# No pixels left from another page: window $1's picture as shown equals
# the same page drawn afresh, after every window of the screen was exposed
# whole (xrefresh covers the screen and goes: the server clears the
# program's windows and the program paints them again). The wait ends when
# the new picture is the one shown; a page that keeps another picture
# fails with both pictures and ImageMagick's comparison in the gallery
# ($2-as-shown, $2-drawn-fresh, $2-difference). The pointer rests where
# nothing follows it (a button under it would lose its hover while the
# screen is covered). Each try takes a picture: a quarter of the tries.
drawn_fresh() {
  window_pixels "$1" "$work/as-shown.ppm"
  xrefresh || fail "xrefresh failed"
  until_ok $((event_wait / 4)) sh -c 'xwd -silent -id "$1" | convert xwd:- ppm:- | cmp -s - "$2"' - "$1" "$work/as-shown.ppm" && return 0
  convert "$work/as-shown.ppm" "$pictures/$2-as-shown.png"
  window_pixels "$1" "$work/fresh.ppm"
  convert "$work/fresh.ppm" "$pictures/$2-drawn-fresh.png"
  compare "$work/as-shown.ppm" "$work/fresh.ppm" "$pictures/$2-difference.png" 2>/dev/null || true
  fail "$2: the page as shown differs from the same page drawn afresh in $(compare -metric AE "$work/as-shown.ppm" "$work/fresh.ppm" null: 2>&1 || true) pixels (pictures $2-as-shown, -drawn-fresh, -difference)"
}
