# Shell helpers for the tests that drive a real program on a display of
# their own (sourced by bash): a virtual X server, a window manager and a
# tray host, windows found by their titles, pictures of windows for the
# gallery. Every wait asks for its event again and again up to a bound;
# nothing waits for a fixed time.
# The sourcing script sets: work (a private folder), pictures (the
# gallery folder), log (the program's output) and, while one runs, pid.

session_pids=()
# The bound of a wait for an event, in tries 0.1 s apart: two minutes, as
# the C++ tests' EventWaitLimit (a loaded machine is slow, never stuck).
event_wait=1200
session_cleanup() {
  for p in "${session_pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
}
# Ends the test with a picture of the screen and the program's output.
fail() {
  echo "${tour_name:-test}: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    xwd -root -silent 2>/dev/null | convert xwd:- "$pictures/${tour_name:-test}-failure.png" 2>/dev/null || true
  fi
  sed 's/^/  program: /' "$log" >&2 2>/dev/null || true
  exit 1
}
# Runs "$@" until it succeeds, at most Tries times, 0.1 s apart.
until_ok() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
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
# Xvfb of WIDTHxHEIGHT with openbox and, when asked, a tray host (trayer);
# the server's process is display_pid.
# -noreset: a server resets when its last client leaves, and a client
# that connects during the reset is refused (openbox behind a probe).
start_display() {
  local size=$1 tray=${2:-}
  rm -f "$work/ready"
  mkfifo "$work/ready"
  claim_display_number
  Xvfb ":$display_number" -displayfd 3 -nolock -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$work/ready" 2>"$work/xvfb.log" &
  display_pid=$!
  session_pids+=($display_pid)
  disown
  local display
  read -r -t $((event_wait / 10)) display <"$work/ready" || fail "Xvfb did not start: $(tail -n 5 "$work/xvfb.log")"
  export DISPLAY=:$display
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
    beside trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32
    until_ok $event_wait xwininfo -name panel || fail "no tray host"
  fi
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
# A picture of window $1 as pictures/$2.png (the screen's part it covers).
shot() {
  local x y w h
  x=$(xwininfo -id "$1" | awk '/Absolute upper-left X:/{print $4}')
  y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y:/{print $4}')
  w=$(xwininfo -id "$1" | awk '/Width:/{print $2}')
  h=$(xwininfo -id "$1" | awk '/Height:/{print $2}')
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "$pictures/$2.png" ||
    fail "no picture of $2"
}
# The pixels of window $1 into the file $2, cropped to the geometry $3
# when given. A PPM holds the pixels and the size alone: a PNG also holds
# the second it was made, so two pictures of the same pixels differ.
window_pixels() { xwd -silent -id "$1" | convert xwd:- ${3:+-crop "$3" +repage} "ppm:$2"; }
# The pixels of window $1 (cropped to $3) differ from those in the file $2.
pixels_changed() { window_pixels "$1" "$2.now" "${3:-}" && ! cmp -s "$2.now" "$2"; }
shot_screen() { xwd -root -silent | convert xwd:- "$pictures/$1.png" || fail "no picture of $1"; }
# Brings window $1 to the front and presses keys there, as the keyboard
# does (the window manager sees them: alt+F4 closes the window).
keys_to() {
  local w=$1
  shift
  for ((i = 0; i < 100; i++)); do
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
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
# The start every tour shares: a work folder made outside the namespaces
# (and removed there when the tour ends), the tour run again inside them,
# the session's programs ended with it. Call as: begin_tour "$@".
begin_tour() {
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
}
# Every finding any layout check wrote (the pages of a wizard share one
# window); fails naming them all.
layout_verdict() {
  local found
  found=$( (grep -v '^== ' "$X_LAYOUT_REPORT" 2>/dev/null || true) | sort -u)
  [ -z "$found" ] || fail "layout findings in the windows shown:
$found"
}
