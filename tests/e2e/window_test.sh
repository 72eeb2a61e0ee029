#!/bin/bash
# The program in a real X window on a virtual display with no window
# manager: what the window shows at the first pause is the headless frame of
# the same moment, the run is played by keys, and Esc, the close button,
# the window destroyed by another client, F11 and modifiers behave; auto
# opens the display no more often than window does.
# Usage: window_test.sh PATH-TO-PERCEPT
set -u

percept=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# SDL loads the X libraries itself and unloads them at exit, so a sanitizer
# build can't tell their leftovers from ours; the headless runs check ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Waits up to $2 seconds for process $1 to end; its status is in $status.
wait_exit() {
  local pid=$1 tries=$(($2 * 10))
  while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    status=timeout
  else
    wait "$pid"
    status=$?
  fi
}

# --- No display: the program reports SDL's reason and ends 1. ---
out=$(DISPLAY=:none SDL_VIDEODRIVER=x11 PERCEPT_VIDEO=window timeout 20 "$percept" </dev/null 2>/dev/null)
status=$?
[ "$status" = 1 ] || fail "no display: status $status, expected 1"
case $out in
  " Graphics System Error: "?*) ;;
  *) fail "no display: printed '$out', expected ' Graphics System Error: <reason>'" ;;
esac

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, no window to test"
  exit $((failures > 0))
fi
for tool in xdotool xwd convert compare identify cc; do
  command -v $tool >/dev/null || {
    echo "FAIL: $tool is missing"
    exit 1
  }
done
cc -o "$tmp/window_close" "$here/window_close.c" -lX11 || {
  echo "FAIL: cannot build the close-button helper"
  exit 1
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || {
  echo "FAIL: Xvfb did not start"
  cat "$tmp/xvfb.log"
  exit 1
}
export DISPLAY=:$(head -1 "$tmp/display")
unset WAYLAND_DISPLAY
for _ in $(seq 50); do timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
timeout 10 xdotool getdisplaygeometry >/dev/null || {
  echo "FAIL: Xvfb on $DISPLAY does not answer"
  exit 1
}

run=0
# What the program runs under (strace, for one test).
wrap=()
# Starts the program in a window (PERCEPT_VIDEO $1, window by default); sets
# $pid, $frames and $window.
start() {
  run=$((run + 1))
  frames=$tmp/frames-$run
  mkdir -p "$frames"
  PERCEPT_VIDEO=${1:-window} PERCEPT_FRAMES=$frames "${wrap[@]}" "$percept" </dev/null >"$tmp/out-$run" 2>&1 &
  pid=$!
  pids+=($pid)
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Neural Net Simulation$' | head -1)
  if [ -z "$window" ]; then
    fail "run $run: no window titled 'Neural Net Simulation'"
    cat "$tmp/out-$run"
    return 1
  fi
  timeout 10 xdotool windowfocus --sync "$window"
}

frame_count() { find "$frames" -name 'frame-*.png' | wc -l; }

# Waits up to 10 s for at least $1 frames, that is for the program to reach a pause.
wait_frames() {
  for _ in $(seq 100); do (($(frame_count) >= $1)) && return 0; sleep 0.1; done
  return 1
}

key() { timeout 10 xdotool key --delay 20 "$@"; }

# Whether X window $1 (or root, the whole screen) comes to show image $2
# within 5 s, once sampled to its size; the last difference is in $ae.
shows() {
  local size
  size=$(identify -format '%wx%h' "$2")
  ae=unknown
  for _ in $(seq 50); do
    if [ "$1" = root ]; then xwd -silent -root; else xwd -silent -id "$1"; fi |
      convert xwd:- -sample "$size!" "$tmp/shot.png" &&
      ae=$(compare -metric AE "$tmp/shot.png" "$2" null: 2>&1) && [ "$ae" = 0 ] && return 0
    sleep 0.1
  done
  return 1
}

# Sets $geometry to X window $1's place and size.
geometry() {
  geometry=$(timeout 10 xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' ')
}

# --- The window at the first pause is the headless frame, scaled by 2. ---
if start; then
  wait_frames 1 || fail "first pause: no frame"
  eval "$(timeout 10 xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
  w=${WIDTH:-?} h=${HEIGHT:-?}
  # 1280 x 1024 fits 640 x 480 twice, not three times.
  [ "$w x $h" = "1280 x 960" ] || fail "window is $w x $h, expected 1280 x 960"
  # The picture comes with the first key wait; give it a moment to be presented.
  shows "$window" "$frames/frame-0001.png" ||
    fail "first pause: window and frame-0001.png differ in $ae pixels"
  key Escape
  wait_exit $pid 10
fi

# --- The whole run played by keys ends 0. ---
if start; then
  for i in $(seq 16); do
    wait_frames $i || {
      fail "run by keys: pause $i not reached"
      break
    }
    key space
  done
  wait_exit $pid 20
  [ "$status" = 0 ] || fail "run by keys: status $status, expected 0"
  [ "$(frame_count)" = 17 ] || fail "run by keys: $(frame_count) frames, expected 17"
fi

# --- An extended key continues a pause whole; Esc at the next one ends 1. ---
# One frame per key pressed: the first pause (frame 1) reads F1's 0 and its
# second half, and the next pause writes frame 2. Had F1 given only its 0,
# or nothing, there would be no frame 2 before Esc.
if start; then
  wait_frames 1
  key F1
  wait_frames 2 || fail "F1: the next pause was not reached"
  key Escape
  wait_exit $pid 10
  [ "$status" = 1 ] || fail "F1, Esc: status $status, expected 1"
  # Frames 1 and 2, and the one closegraph writes.
  [ "$(frame_count)" = 3 ] || fail "F1, Esc: $(frame_count) frames, expected 3"
fi

# --- The close button ends the program as Esc does. ---
if start; then
  wait_frames 1
  "$tmp/window_close" "$window"
  wait_exit $pid 10
  [ "$status" = 1 ] || fail "close button: status $status, expected 1"
fi

# --- A window destroyed by another client (no window manager here to see
# it first) ends the run as the close button does, its files kept. Shown, it
# is unmapped first, and SDL's requests about it then fail; hidden first, it
# is told only by X's DestroyNotify, which the run must not miss. ---
for shown in shown hidden; do
  if PERCEPT_RECORD=$tmp/destroyed.gif PERCEPT_TRACE=$tmp/destroyed.csv start; then
    # At the third pause: one correction logged, three pictures taken.
    for i in 1 2; do
      wait_frames $i
      key space
    done
    wait_frames 3 || fail "destroyed $shown window: third pause not reached"
    [ $shown = hidden ] && timeout 10 xdotool windowunmap --sync "$window"
    timeout 10 xdotool windowclose "$window"
    wait_exit $pid 10
    [ "$status" = 1 ] || fail "destroyed $shown window: status $status, expected 1"
    [ -s "$tmp/out-$run" ] &&
      fail "destroyed $shown window: printed '$(cat "$tmp/out-$run")', expected nothing"
    # Frames 1 to 3, and the one closegraph writes, are the GIF's pictures.
    pictures=$(identify "$tmp/destroyed.gif" 2>/dev/null | wc -l)
    [ "$(frame_count)" = 4 ] && [ "$pictures" = 4 ] ||
      fail "destroyed $shown window: $(frame_count) frames and a GIF of $pictures pictures, expected 4 and 4"
    { head -1 "$tmp/destroyed.csv" 2>/dev/null | grep -q '^pass,row,' && [ "$(wc -l <"$tmp/destroyed.csv")" = 2 ]; } ||
      fail "destroyed $shown window: the log is '$(cat "$tmp/destroyed.csv" 2>&1)', expected its header and one correction"
  fi
done

# --- Advancing by itself, the run holds its last picture until a key. ---
if PERCEPT_AUTO=0.05 start; then
  wait_frames 17 || fail "auto-advance: $(frame_count) frames, expected 17"
  sleep 0.5
  kill -0 $pid 2>/dev/null || fail "auto-advance: did not hold the last picture"
  key space
  wait_exit $pid 10
  [ "$status" = 0 ] || fail "auto-advance: status $status after the hold, expected 0"
  [ "$(frame_count)" = 17 ] || fail "auto-advance: $(frame_count) frames after the hold"
fi

# --- ... and the close button still ends it as Esc does. ---
if PERCEPT_AUTO=5 start; then
  wait_frames 1
  "$tmp/window_close" "$window"
  wait_exit $pid 10
  [ "$status" = 1 ] || fail "auto-advance, close button: status $status, expected 1"
fi

# --- With a desktop at hand, auto picks the window. ---
if start auto; then
  wait_frames 1 || fail "auto: no first pause"
  key Escape
  wait_exit $pid 10
  [ "$status" = 1 ] || fail "auto: Esc gave status $status, expected 1"
fi

# --- ... opening the display once, as window does: as many X connections. ---
if command -v strace >/dev/null; then
  declare -A connections
  for video in window auto; do
    wrap=(strace -f -qq -e trace=connect -o "$tmp/connect-$video")
    if start $video; then
      wait_frames 1
      key Escape
      wait_exit $pid 10
    fi
    wrap=()
    connections[$video]=$(grep -cE 'X11-unix/X[0-9]+"}, [0-9]+\) = 0$' "$tmp/connect-$video")
  done
  ((connections[window] > 0)) || fail "window: no X connection seen by strace"
  [ "${connections[auto]}" = "${connections[window]}" ] ||
    fail "auto made ${connections[auto]} X connections, window ${connections[window]}"
else
  echo "SKIP: strace is not installed, X connections not counted"
fi

# --- F11 with no window manager (a bare X server, as in a kiosk): the
# window covers the screen, the picture whole at twice its size and black
# above and below; F11 again gives the window back as it was. ---
# The window is made smaller and moved first, so that the screen shows
# something else until the full screen is right.
if start; then
  wait_frames 1
  convert "$frames/frame-0001.png" -sample 200% -background black -gravity center \
    -extent 1280x1024 "$tmp/full-screen.png"
  timeout 10 xdotool windowsize "$window" 640 480 windowmove "$window" 100 60
  shows "$window" "$frames/frame-0001.png" || fail "F11: the window at 640 x 480 differs in $ae pixels"
  geometry "$window"
  before=$geometry
  key F11
  shows root "$tmp/full-screen.png" ||
    fail "F11: the screen and the picture letterboxed on it differ in $ae pixels"
  key F11
  shows "$window" "$frames/frame-0001.png" ||
    fail "F11 twice: window and frame-0001.png differ in $ae pixels"
  geometry "$window"
  [ "$geometry" = "$before" ] || fail "F11 twice: the window is at $geometry, was at $before"
  key Escape
  wait_exit $pid 10
  [ "$status" = 1 ] || fail "F11 twice, Esc: status $status, expected 1"
fi

# --- Modifiers alone and F11 are not keys; the next real key is. ---
# The keys are read in the order sent, so when Esc has ended the run every
# key before it has been counted: x alone makes frames 1 (first pause), 2
# (next pause) and 3 (closegraph); each modifier taken as a key adds one.
if start; then
  wait_frames 1
  key shift ctrl alt super Caps_Lock Caps_Lock F11 F11
  key x
  wait_frames 2 || fail "modifiers alone: the key after them was lost"
  key Escape
  wait_exit $pid 10
  [ "$status" = 1 ] || fail "modifiers alone: Esc gave status $status, expected 1"
  [ "$(frame_count)" = 3 ] || fail "modifiers alone: $(frame_count) frames, expected 3"
fi

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS"
