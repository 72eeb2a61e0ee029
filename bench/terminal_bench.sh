#!/bin/bash
# The terminal device's costs, measured in a tmux pane whose output is
# copied to a file (pipe-pane), each against a full picture at the same
# size in the same run:
#  1. symbols at 100x40 and 200x60 cells: CPU and bytes of a full picture
#     (forced by a resize away and back, three times) beside those of each
#     later picture, after a key (goals: CPU 1/10 or less, bytes 0.15 or
#     less); a storm of 20 resizes; CPU while waiting 3 s at a pause (goal:
#     a few ms: nothing polls); the whole run with its 16 keys typed ahead
#     at once (goal: 3 full pictures' CPU or less);
#  2. the same keys with sixel and kitty images forced (tmux drops them;
#     the bytes are what counts);
#  3. a full symbol render of the last frame at 200x60 and 100x40, now and
#     as before (bench/term_render.cpp): CPU and how legible. The figures
#     of 1 are also given against that full render as before, as the full
#     picture now is a small yardstick: it renders each distinct cell once;
#  4. peak memory where the terminal tells sizes no terminal has, on a
#     pseudo-terminal that says them (bench/fake_terminal.c; goal: under
#     100 MB whatever it says).
# CPU is the program's own (/proc/PID/task/*/schedstat), in ms. The
# figures with start-up in them are less the wrapper that starts the
# program (a shell, then an exec), measured alone running /bin/true.
#
# Usage: bench/terminal_bench.sh [path/to/percept]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$here/build/percept}")
if [ ! -x "$bin" ]; then
  echo "no program at $bin (build it first, or pass its path)" >&2
  exit 2
fi
for tool in tmux c++ cc pkg-config; do
  command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
sock="percept-terminal-bench-$$"
export LANG=C.UTF-8
tm() { tmux -u -L "$sock" -f /dev/null "$@"; }
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

c++ -O2 -std=c++17 -I"$here/platform" "$here/bench/term_render.cpp" \
  "$here"/platform/device/terminal/term_{picture,symbols,bands,choice,images,cells,chars}.cpp \
  "$here/platform/outputs/png_encode.cpp" "$here/platform/screen/palette.cpp" \
  "$here/platform/system/printable.cpp" \
  $(pkg-config --cflags --libs chafa libpng) -o "$work/term_render"

cc -O2 "$here/bench/fake_terminal.c" -o "$work/fake_terminal"

out=
pid=
# run NAME COLS ROWS [VAR=value...]: the program in a new session, its
# output in $out; `times` after it leaves the CPU of the whole run.
run() {
  local name=$1 cols=$2 rows=$3
  shift 3
  out="$work/$name.out"
  : >"$out"
  tm new-session -d -s "$name" -x "$cols" -y "$rows" \
    "cd $work && env PERCEPT_VIDEO=terminal $* bash -c 'echo \$\$ >$name.pid; exec $bin'; times >$name.times"
  tm pipe-pane -o -t "$name" "cat >>$out"
  for _ in $(seq 100); do [ -s "$work/$name.pid" ] && break; sleep 0.05; done
  pid=$(cat "$work/$name.pid")
}

bytes() { stat -c %s "$out"; }
# Waits until the output has not grown for 0.3 s (at most 20 s).
settle() {
  local last=-1 now
  for _ in $(seq 200); do
    now=$(bytes)
    ((now == last && now > 0)) && return 0
    last=$now
    sleep 0.3
  done
  echo "output did not settle" >&2
  return 1
}
# The CPU a `times` file gives its shell's children, in microseconds.
times_us() {
  sed -n 2p "$1" | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%d", ((u[1] * 60 + u[2]) + (s[1] * 60 + s[2])) * 1e6 }'
}
# The wrapper alone, as `run` starts the program, five times: the mean, in
# $wrapper_us.
wrapper() {
  local total=0 i
  for i in 1 2 3 4 5; do
    tm new-session -d -s "wrapper$i" -x 80 -y 24 \
      "cd $work && bash -c 'echo \$\$ >wrapper$i.pid; exec /bin/true'; times >wrapper$i.times"
    for _ in $(seq 100); do [ -s "$work/wrapper$i.times" ] && break; sleep 0.05; done
    total=$((total + $(times_us "$work/wrapper$i.times")))
  done
  wrapper_us=$((total / 5))
}

# The program's CPU so far, in microseconds.
cpu() { cat /proc/"$pid"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d", ns / 1000 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

# measure NAME COLS ROWS [VAR=value...]: full pictures and later ones.
# Leaves $full_cpu (us) for the queued run.
measure() {
  local name=$1 cols=$2 rows=$3
  run "$@"
  settle
  local first_bytes first_cpu
  first_bytes=$(bytes)
  first_cpu=$(($(cpu) - wrapper_us))

  local total_cpu=0 total_bytes=0 c0 b0
  for _ in 1 2 3; do
    tm resize-window -t "$name" -x $((cols - 1)) -y "$rows"
    settle
    c0=$(cpu) b0=$(bytes)
    tm resize-window -t "$name" -x "$cols" -y "$rows"
    settle
    total_cpu=$((total_cpu + $(cpu) - c0))
    total_bytes=$((total_bytes + $(bytes) - b0))
  done
  full_cpu=$((total_cpu / 3))
  local full_bytes=$((total_bytes / 3))

  c0=$(cpu)
  for _ in $(seq 20); do
    tm resize-window -t "$name" -x $((cols - RANDOM % 20)) -y $((rows - RANDOM % 10))
  done
  tm resize-window -t "$name" -x "$cols" -y "$rows"
  settle
  local storm_cpu=$(($(cpu) - c0))

  c0=$(cpu)
  sleep 3
  local wait_cpu=$(($(cpu) - c0))

  local key_cpu=0 key_bytes=0 max_cpu=0 d
  for _ in $(seq 15); do
    c0=$(cpu) b0=$(bytes)
    tm send-keys -t "$name" Space
    settle
    d=$(($(cpu) - c0))
    key_cpu=$((key_cpu + d))
    ((d > max_cpu)) && max_cpu=$d
    key_bytes=$((key_bytes + $(bytes) - b0))
  done
  tm send-keys -t "$name" Space
  key_cpu=$((key_cpu / 15))
  key_bytes=$((key_bytes / 15))

  echo "$name: ${cols}x${rows} ${*:4}"
  echo "  first picture, start-up included: $(ms "$first_cpu") ms CPU (less the wrapper's), $first_bytes bytes"
  echo "  full picture (resized away and back): $(ms $full_cpu) ms CPU, $full_bytes bytes"
  echo "  later pictures, mean of 15 keys: $(ms $key_cpu) ms CPU (most $(ms $max_cpu)), $key_bytes bytes"
  echo "  later / full: CPU $(ratio $key_cpu $full_cpu) (goal 0.1 or less)," \
    "bytes $(ratio $key_bytes $full_bytes) (goal 0.15 or less)"
  [ -n "${before_us:-}" ] &&
    echo "  later / a full render as before ($(ms "$before_us") ms): CPU $(ratio $key_cpu "$before_us")"
  echo "  a storm of 20 resizes: $(ms $storm_cpu) ms CPU, $(ratio $storm_cpu $full_cpu) full pictures"
  echo "  waiting 3 s at a pause: $(ms $wait_cpu) ms CPU (goal: a few ms)"
}

# queued NAME COLS ROWS: the whole run, its 16 keys typed at once.
queued() {
  local name=$1
  run "$@"
  settle
  local first_cpu
  first_cpu=$(($(cpu) - wrapper_us))
  tm send-keys -t "$name" Space Space Space Space Space Space Space Space \
    Space Space Space Space Space Space Space Space
  for _ in $(seq 200); do [ -s "$work/$name.times" ] && break; sleep 0.1; done
  local whole
  whole=$(($(times_us "$work/$name.times") - wrapper_us))
  echo "$name: ${2}x${3}, the 16 keys typed at once"
  echo "  whole run, start-up included (less the wrapper's): $(ms "$whole") ms CPU," \
    "$(ratio "$whole" "$full_cpu") full pictures (goal 3 or less)," \
    "$(ratio "$whole" "$before_us") full renders as before"
  echo "  of which after the first picture: $(ms $((whole - first_cpu))) ms CPU," \
    "$(ratio $((whole - first_cpu)) "$full_cpu") full pictures"
}

# render COLS ROWS: term_render's report, leaving the CPU of the full
# render as before in $before_us.
render() {
  "$work/term_render" "$here/tests/data/golden/frame-0017.png" "$1" "$2" 3 | tee "$work/render"
  before_us=$(awk '/^  before/ { for (i = 1; i <= NF; ++i) if ($(i + 1) == "ms") { printf "%d", $i * 1000; exit } }' "$work/render")
}

echo "terminal device ($bin)"
wrapper
echo "the wrapper alone (a shell, an exec of /bin/true): $(ms "$wrapper_us") ms CPU"
render 100 40
measure symbols-100x40 100 40
queued queued-100x40 100 40
measure sixel-100x40 100 40 PERCEPT_TERMINAL=sixel
measure kitty-100x40 100 40 PERCEPT_TERMINAL=kitty
render 200 60
measure symbols-200x60 200 60
queued queued-200x60 200 60

# memory WHAT MODE COLS ROWS XPIXEL YPIXEL REPLY: the peak of a run whose
# terminal is that big and answers the cell size request with REPLY.
memory() {
  echo "  $1: $(PERCEPT_TERMINAL=$2 "$work/fake_terminal" "${@:3}" "$bin")"
}
echo "peak memory (goal: under 100 MB whatever the terminal says):"
memory "80x24, symbols (for scale)" symbols 80 24 800 480 ""
memory "65535x65535 cells, symbols" symbols 65535 65535 0 0 ""
memory "65535x65535 cells, sixel" sixel 65535 65535 0 0 ""
memory "65535x65535 pixels, kitty" kitty 80 24 65535 65535 ""
memory "cells of 3000x3000 pixels told, sixel" sixel 80 24 0 0 $'\e[6;3000;3000t'
memory "cells of 100000x100000 pixels told, sixel" sixel 80 24 0 0 $'\e[6;100000;100000t'
