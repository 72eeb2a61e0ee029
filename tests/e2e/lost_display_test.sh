#!/bin/bash
# The display lost under a running window: the X server killed, or the
# window killed by the desktop, while the program waits at a pause. Each run
# must end within 2 s with status 1 and the error line naming the display,
# never hang or spin. And a display that does not answer at all (its server
# stopped): the program gives up on it after its time limit, and a signal
# ends it while it waits.
# Usage: lost_display_test.sh PATH-TO-PERCEPT
set -u

percept=$(realpath "$1")
runs=10
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: Xvfb and xdotool are needed"
  exit 0
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  {
    for pid in "${pids[@]}"; do kill -9 "$pid"; done
    wait
  } 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# SDL's X libraries leave what a sanitizer build would call leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset WAYLAND_DISPLAY

# Starts an X server of its own; sets $xvfb and DISPLAY.
start_x() {
  rm -f "$tmp/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>>"$tmp/xvfb.log" &
  xvfb=$!
  pids+=($xvfb)
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -1 "$tmp/display")
  for _ in $(seq 50); do timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "FAIL: Xvfb does not start"
  cat "$tmp/xvfb.log"
  exit 1
}

# Starts the program in a window and waits for its first pause (its first
# frame), then a little more, up to 0.2 s, so that the loss meets it in any
# part of showing the screen and waiting; sets $pid and $out.
start_program() {
  local frames=$tmp/frames-$1
  out=$tmp/out-$1
  mkdir -p "$frames"
  PERCEPT_VIDEO=window PERCEPT_FRAMES=$frames "$percept" </dev/null >"$out" 2>"$out.err" &
  pid=$!
  pids+=($pid)
  for _ in $(seq 200); do [ -e "$frames/frame-0001.png" ] && break; sleep 0.05; done
  [ -e "$frames/frame-0001.png" ] || fail "$1: no first pause"
  sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
}

# Checks how the program of $pid ended after the loss at $1 (ns).
check_end() {
  local name=$1 lost_at=$2 status
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  local ms=$((($(date +%s%N) - lost_at) / 1000000))
  if kill -0 "$pid" 2>/dev/null; then
    fail "$name: still running ${ms} ms after the loss"
    { kill -9 "$pid"; wait "$pid"; } 2>/dev/null
    return
  fi
  wait "$pid"
  status=$?
  ((ms <= 2000)) || fail "$name: ended ${ms} ms after the loss"
  [ "$status" = 1 ] || fail "$name: status $status, expected 1"
  local expected=" Graphics System Error: Lost the connection to display $DISPLAY"
  [ "$(cat "$out")" = "$expected" ] ||
    fail "$name: printed '$(cat "$out")' (stderr '$(cat "$out.err")'), expected '$expected'"
}

# --- The X server killed at a pause. ---
for i in $(seq $runs); do
  start_x
  start_program "server-$i"
  lost_at=$(date +%s%N)
  kill -9 "$xvfb"
  # (Quiet: the shell would report the server's death.)
  {
    check_end "server killed, run $i" "$lost_at"
    wait "$xvfb"
  } 2>/dev/null
done

# --- The window killed at a pause (the desktop's "force quit"). ---
start_x
for i in $(seq $runs); do
  start_program "window-$i"
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Neural Net Simulation$' | head -1)
  lost_at=$(date +%s%N)
  timeout 10 xdotool windowkill "$window"
  check_end "window killed, run $i" "$lost_at"
done

# --- A display that does not answer. ---
# Its server stopped: connections are taken in by the kernel, never answered.
start_x
kill -STOP "$xvfb"
silent=$DISPLAY
note="percept: the display $silent did not answer; going on without it"
# Starts the program with PERCEPT_VIDEO $1 on the silent display; sets $pid,
# $out and $started (ns).
start_silent() {
  out=$tmp/silent-$1
  started=$(date +%s%N)
  # (A job started in the background of a script ignores SIGINT: undone.)
  PERCEPT_VIDEO=$1 env --default-signal=INT "$percept" </dev/null >"$out" 2>"$out.err" &
  pid=$!
  pids+=($pid)
}
# Waits up to $1 s for $pid; sets $status (timeout if still running) and $ms.
wait_silent() {
  local tries=$(($1 * 100))
  while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.01; done
  ms=$((($(date +%s%N) - started) / 1000000))
  if kill -0 "$pid" 2>/dev/null; then
    { kill -9 "$pid"; wait "$pid"; } 2>/dev/null
    status=timeout
  else
    wait "$pid"
    status=$?
  fi
}

# After the time limit (about 2 s) it goes on as if there were no display:
# auto finds none (standard input is no terminal), window asks SDL for what
# else there is (nothing here).
for case in "auto: No display found" "window: "; do
  video=${case%%:*} says=${case#*: }
  start_silent "$video"
  wait_silent 10
  if [ "$status" = timeout ]; then
    fail "$video, silent display: still running after ${ms} ms"
    continue
  fi
  ((ms >= 1500)) || fail "$video, silent display: gave up after ${ms} ms, before its time limit"
  [ "$status" = 1 ] || fail "$video, silent display: status $status, expected 1"
  [ "$(cat "$out.err")" = "$note" ] ||
    fail "$video, silent display: stderr '$(cat "$out.err")', expected '$note'"
  case $(cat "$out") in
    " Graphics System Error: $says"?*) ;;
    *) fail "$video, silent display: printed '$(cat "$out")', expected ' Graphics System Error: $says…'" ;;
  esac
done

# Ctrl-C and SIGTERM end it at once while it waits, as they would anywhere.
for case in INT:130 TERM:143; do
  signal=${case%:*} expected=${case#*:}
  start_silent auto
  sleep 0.5
  started=$(date +%s%N)
  kill -"$signal" "$pid"
  wait_silent 5
  if [ "$status" = timeout ]; then
    fail "SIG$signal while waiting for a silent display: still running after ${ms} ms"
    continue
  fi
  [ "$status" = "$expected" ] || fail "SIG$signal while waiting for a silent display: status $status, expected $expected"
  ((ms <= 1000)) || fail "SIG$signal while waiting for a silent display: ended after ${ms} ms"
done
kill -CONT "$xvfb"
kill "$xvfb"
wait "$xvfb" 2>/dev/null

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS: $runs of $runs each"
