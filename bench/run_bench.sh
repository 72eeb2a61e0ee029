#!/bin/bash
# Cost of the program outside its own arithmetic:
#  1. wall time of a whole headless run (16 keys), beside the same binary
#     failing at once on an unknown PERCEPT_VIDEO: the gap is what opening
#     the screen, drawing, and closing cost; and beside /bin/true fed the
#     same keys: that gap is the whole cost of starting the program;
#  2. CPU used while the program waits at a key read (goal: a few ms at most
#     for the whole 3 s wait; anything polling shows up here), and while
#     auto-advance waits out its pauses;
#  3. what the run's files cost: per PNG frame and for the GIF of the run,
#     the time a run takes longer with them (median beside median, over 17
#     frames) and their size. With BEFORE=path/to/an/older/percept the
#     frames of that build are measured alongside.
#
# Usage: [BEFORE=old/percept] bench/run_bench.sh [path/to/percept] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/percept}
runs=${2:-20}
wait_s=3
before=${BEFORE:-}

if [ ! -x "$bin" ]; then
  echo "no program at $bin (build it first, or pass its path)" >&2
  exit 2
fi
if [ "${BASH_VERSINFO[0]}" -lt 5 ]; then
  echo "needs bash 5 (EPOCHREALTIME)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset PERCEPT_FRAMES PERCEPT_RECORD PERCEPT_TRACE PERCEPT_AUTO

# Microseconds since the epoch.
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$((10#$t))"; }

# Runs "$@" $runs times; prints min, median and mean wall time in ms and the
# exit status of the last run.
wall() {
  local i t0 t1 status=0
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    t0=$(now_us)
    "$@" >/dev/null 2>&1 && status=0 || status=$?
    t1=$(now_us)
    echo $((t1 - t0)) >>"$work/times"
  done
  sort -n "$work/times" | awk -v status="$status" '
    { v[NR] = $1; sum += $1 }
    END {
      med = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "min %7.2f ms  median %7.2f ms  mean %7.2f ms  (exit %d)\n",
             v[1] / 1000, med / 1000, sum / NR / 1000, status
    }'
}

headless_run() { printf '%016d' 0 | PERCEPT_VIDEO=headless "$bin"; }
failing_run() { PERCEPT_VIDEO=bogus "$bin"; }
nothing_run() { printf '%016d' 0 | /bin/true; }

echo "program: $bin ($runs runs each)"
printf '  headless run, 16 keys:   '
wall headless_run
printf '  fails at once (bogus):   '
wall failing_run
printf '  /bin/true, 16 keys:      '
wall nothing_run

# CPU (user + sys, from getrusage through bash's time) of a headless run
# whose first key read waits: standard input is a fifo whose only writer holds
# it open and writes nothing, so the read blocks until the writer goes and
# end of input reads as Esc. A short wait is the baseline; the long one must
# cost no more (the accounting here is only good to a millisecond or so).
fifo="$work/keys"
mkfifo "$fifo"
TIMEFORMAT='%R %U %S'

# Prints "real_s cpu_ms" of one run waiting $1 s; only the program is timed.
cpu() {
  (sleep "$1") >"$fifo" &
  { time PERCEPT_VIDEO=headless "$bin" <"$fifo" >/dev/null 2>&1; } 2>"$work/time" || true
  wait
  awk '{ printf "%s %.3f\n", $1, ($2 + $3) * 1000 }' "$work/time"
}

# Best of a few: the low figure is the run with the least unrelated noise.
best_cpu() {
  local i ms best=""
  for ((i = 0; i < $2; i++)); do
    cpu "$1" >"$work/out"
    read -r _ ms <"$work/out"
    best=$(awk -v a="$ms" -v b="${best:-$ms}" 'BEGIN { print (a < b) ? a : b }')
  done
  echo "$best"
}

short=$(best_cpu 0.1 5)
long=$(best_cpu "$wait_s" 2)
awk -v s="$short" -v l="$long" -v w="$wait_s" 'BEGIN {
  printf "  CPU, 0.1 s wait at a key read:  %7.3f ms (best of 5)\n", s
  printf "  CPU, %.1f s wait at a key read:  %7.3f ms (best of 2)\n", w, l
  d = l - s; if (d < 0) d = 0
  printf "  CPU spent on the longer wait:   %7.3f ms\n", d
}'

# CPU of whole runs that advance by themselves from no keys at all: sixteen
# pauses of 0.05 s beside sixteen of 0.2 s. The waits must cost nothing.
auto_cpu() {
  local i ms best=""
  for ((i = 0; i < $2; i++)); do
    { time "$bin" --video=headless --auto="$1" </dev/null >/dev/null 2>&1; } 2>"$work/time" || true
    ms=$(awk '{ printf "%.3f", ($2 + $3) * 1000 }' "$work/time")
    best=$(awk -v a="$ms" -v b="${best:-$ms}" 'BEGIN { print (a < b) ? a : b }')
  done
  echo "$best"
}
short=$(auto_cpu 0.05 5)
long=$(auto_cpu 0.2 3)
awk -v s="$short" -v l="$long" 'BEGIN {
  printf "  CPU, auto-advance 16 x 0.05 s: %7.3f ms (best of 5)\n", s
  printf "  CPU, auto-advance 16 x 0.2 s:  %7.3f ms (best of 3)\n", l
  d = l - s; if (d < 0) d = 0
  printf "  CPU spent on the longer waits:  %7.3f ms\n", d
}'

# --- The run's files. ---
# Median wall time in microseconds of $runs runs of "$@".
median_us() {
  local i t0 t1
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    t0=$(now_us)
    "$@" >/dev/null 2>&1 || true
    t1=$(now_us)
    echo $((t1 - t0)) >>"$work/times"
  done
  sort -n "$work/times" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Environment-only runs, so that older builds without options take them too.
keys_run() { printf '%016d' 0 | env PERCEPT_VIDEO=headless "$@"; }

# Per frame: the extra time of a run writing frames, and the frames' sizes.
frames_cost() {
  local program=$1 label=$2 plain with
  plain=$(median_us keys_run "$program")
  with=$(median_us keys_run PERCEPT_FRAMES="$work/frames" "$program")
  awk -v p="$plain" -v w="$with" -v label="$label" -v sizes="$(stat -c %s "$work"/frames/frame-*.png | tr '\n' ' ')" 'BEGIN {
    n = split(sizes, s, " "); for (i = 1; i <= n; i++) total += s[i]
    printf "  PNG frames, %-7s %6.3f ms and %5.0f bytes a frame (%d frames, %d bytes)\n",
           label ":", (w - p) / 1000 / n, total / n, n, total
  }'
  rm -rf "$work/frames"
}

echo "files of a run (median of $runs runs each):"
if [ -n "$before" ]; then
  frames_cost "$before" before
fi
frames_cost "$bin" now
plain=$(median_us keys_run "$bin")
with=$(median_us keys_run PERCEPT_RECORD="$work/run.gif" "$bin")
awk -v p="$plain" -v w="$with" -v size="$(stat -c %s "$work/run.gif")" 'BEGIN {
  printf "  GIF of the run:     %6.3f ms in all, %d bytes (goal: at most 40960)\n", (w - p) / 1000, size
}'
