#!/bin/bash
# The window device on a virtual display:
#  - time from start to the first picture on screen, beside a minimal SDL
#    program that opens a window of the same size the same way and presents
#    once (goal: within 1.5 times), for --video=window and for --video=auto
#    (which must cost no more: it opens the display once, as window does);
#  - CPU used while the window waits 3 s at a pause (goal: a few ms).
# Usage: bench/window_bench.sh [PATH-TO-PERCEPT] [RUNS]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
percept=$(realpath "${1:-$here/../build/percept}")
runs=${2:-15}
for tool in Xvfb xdotool cc pkg-config; do
  command -v $tool >/dev/null || {
    echo "$tool is missing (scripts/setup installs it)" >&2
    exit 1
  }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

cc -O2 -o "$tmp/first_picture" "$here/first_picture.c" -lX11
# shellcheck disable=SC2046
cc -O2 -o "$tmp/sdl_first_picture" "$here/sdl_first_picture.c" $(pkg-config --cflags --libs sdl2)

# -noreset: between two runs the server has no client, and one that starts
# over then refuses the next run's connection.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || {
  echo "Xvfb did not start" >&2
  exit 1
}
export DISPLAY=:$(head -1 "$tmp/display")
unset WAYLAND_DISPLAY
for _ in $(seq 50); do timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
timeout 5 xdotool getdisplaygeometry >/dev/null || {
  echo "Xvfb on $DISPLAY does not answer" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# On a 1280 x 1024 display the screen is shown twice its size, 1280 x 960;
# row 24 is its window frame's top edge (row 12 of the screen), drawn white.
row=24
: >"$tmp/ref.ms"
: >"$tmp/window.ms"
: >"$tmp/auto.ms"
for _ in $(seq "$runs"); do
  "$tmp/first_picture" $row "$tmp/sdl_first_picture" 1280 960 >>"$tmp/ref.ms"
  "$tmp/first_picture" $row "$percept" --video=window >>"$tmp/window.ms"
  "$tmp/first_picture" $row "$percept" --video=auto >>"$tmp/auto.ms"
done
ref=$(median <"$tmp/ref.ms")
echo "first picture, median of $runs runs:"
printf '  minimal SDL program     %7.1f ms\n' "$ref"
for video in window auto; do
  ours=$(median <"$tmp/$video.ms")
  printf '  percept --video=%-6s  %7.1f ms  (%.2f times; goal 1.5)\n' "$video" "$ours" \
    "$(awk "BEGIN {print $ours / $ref}")"
done

# CPU time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s}'; }

mkdir "$tmp/frames"
PERCEPT_FRAMES=$tmp/frames "$percept" --video=window </dev/null >/dev/null 2>&1 &
pid=$!
pids+=($pid)
for _ in $(seq 200); do [ -e "$tmp/frames/frame-0001.png" ] && break; sleep 0.05; done
sleep 1 # let the first picture be presented and the start-up settle
before=$(cpu_ns $pid)
sleep 3
after=$(cpu_ns $pid)
kill -0 $pid 2>/dev/null || {
  echo "percept ended before the measurement was done" >&2
  exit 1
}
kill $pid
printf 'CPU while waiting 3 s at a pause: %.2f ms (goal: a few ms; %.0f ms used before)\n' \
  "$(awk "BEGIN {print ($after - $before) / 1e6}")" "$(awk "BEGIN {print $before / 1e6}")"
