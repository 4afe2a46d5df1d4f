#!/usr/bin/env bash
# The README's "Run" steps for the recovery wizard: "scripts/run sorvane"
# on a virtual display with a fresh HOME builds what is missing, makes the
# demo card when there is none and shows the wizard; its Exit button ends
# the program.
#   run-readme.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root=$1
build=$2
work=$(mktemp -d)
xvfb=""
run=""
cleanup() {
  [ -n "$run" ] && kill -9 "$run" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "run-readme: $*" >&2
  sed 's/^/  run: /' "$work/run.log" >&2 || true
  exit 1
}

# The server tells its display number once it is ready.
mkfifo "$work/ready"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/ready" 2>/dev/null &
xvfb=$!
read -r -t 30 display <"$work/ready" || fail "Xvfb did not start"
export DISPLAY=:$display
export HOME=$work/home
# The single-instance lock is per user: a runtime folder of this run keeps
# other tests' programs from counting as a running instance.
mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
unset XDG_CONFIG_HOME XDG_DATA_HOME X_PRESENTER
mkdir -p "$HOME"

X_RUN_BUILD=$build "$root/scripts/run" sorvane >"$work/run.log" 2>&1 &
run=$!
window=$(timeout 600 xdotool search --sync --name '^Quorvale Sorvane Recovery$' | head -n 1) ||
  fail "no wizard window"
[ -f "$build/demo-card.bin" ] || fail "no demo card"
[ -d "$build/demo-card.bin.originals" ] || fail "no originals beside the demo card"

# The first page's Exit button (the command bar's third button from the
# right edge, in the bar at the bottom) closes the wizard.
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 624 ] && [ "$HEIGHT" -ge 448 ] || fail "window of ${WIDTH}x$HEIGHT"
xdotool mousemove --window "$window" $((WIDTH - 129)) $((HEIGHT - 16)) click 1
timeout 60 tail --pid="$run" -f /dev/null || fail "the wizard did not end on Exit"
wait "$run" || fail "the program ended with $?"
run=""
# A start leaves the user's folders alone: none is made by looking it up.
for made in Desktop Documents Music Pictures; do
  [ ! -e "$HOME/$made" ] || fail "the start made ~/$made"
done
echo "run-readme: the wizard started and ended"
