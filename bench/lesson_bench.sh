#!/bin/bash
# What the lesson (--lesson) costs, and how small the GIF is:
#  1. whole headless runs (16 keys) with the lesson beside the same runs
#     without it: the instructions they execute (callgrind, the same every
#     time) and their wall time (median of many), without files and with
#     frames and the GIF written (goal: the lesson's headless run at most
#     1.2 times the plain one in wall time);
#  2. the GIF of a run against what `gifsicle -O3` makes of that same file,
#     without and with the lesson, and at --scale=2 (goal: at most 1.0 times
#     gifsicle's).
#
# Usage: bench/lesson_bench.sh [path/to/percept] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/percept}
runs=${2:-41}

if [ ! -x "$bin" ]; then
  echo "no program at $bin (build it first, or pass its path)" >&2
  exit 2
fi
if [ "${BASH_VERSINFO[0]}" -lt 5 ]; then
  echo "needs bash 5 (EPOCHREALTIME)" >&2
  exit 2
fi
for tool in gifsicle valgrind; do
  if ! command -v "$tool" >/dev/null; then
    echo "needs $tool (in deps/debian-packages.txt): run scripts/setup" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset PERCEPT_FRAMES PERCEPT_RECORD PERCEPT_TRACE PERCEPT_AUTO PERCEPT_LESSON PERCEPT_SCALE

now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$((10#$t))"; }

# Median wall time in microseconds of $runs runs of a headless run with 16
# keys and the options given; the runs of the two sides alternate, so that
# what else the machine does falls on both alike.
run() { printf '%016d' 0 | "$bin" --video=headless "$@" >/dev/null 2>&1; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() {
  local label=$1 i t0 t1
  shift
  : >"$work/plain"
  : >"$work/lesson"
  run "$@"  # warm the caches
  for ((i = 0; i < runs; i++)); do
    t0=$(now_us); run "$@"; t1=$(now_us); echo $((t1 - t0)) >>"$work/plain"
    t0=$(now_us); run --lesson "$@"; t1=$(now_us); echo $((t1 - t0)) >>"$work/lesson"
  done
  awk -v p="$(median <"$work/plain")" -v l="$(median <"$work/lesson")" -v label="$label" 'BEGIN {
    printf "  %-22s plain %8.2f ms  lesson %8.2f ms  lesson/plain %.3f (goal: at most 1.2)\n",
           label, p / 1000, l / 1000, l / p
  }'
}

# Instructions of one run, counted by callgrind.
instructions() {
  printf '%016d' 0 | valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" \
    "$bin" --video=headless "$@" 2>&1 >/dev/null | awk '/Collected/ { print $NF }'
}
count() {
  local label=$1 p l
  shift
  p=$(instructions "$@")
  l=$(instructions --lesson "$@")
  awk -v p="$p" -v l="$l" -v label="$label" 'BEGIN {
    printf "  %-22s plain %6.1f M  lesson %6.1f M  lesson/plain %.3f\n", label, p / 1e6, l / 1e6, l / p
  }'
}

echo "program: $bin"
echo "instructions, headless, 16 keys (callgrind):"
count "no files"
count "frames and the GIF" --frames="$work/frames" --record="$work/cost.gif"
echo "wall time, headless, 16 keys (median of $runs runs each):"
compare "no files"
compare "frames and the GIF" --frames="$work/frames" --record="$work/cost.gif"

echo "the GIF against gifsicle -O3 of the same file:"
gif() {
  local label=$1 ours theirs
  shift
  run --record="$work/run.gif" "$@"
  gifsicle -O3 "$work/run.gif" -o "$work/O3.gif"
  ours=$(stat -c %s "$work/run.gif")
  theirs=$(stat -c %s "$work/O3.gif")
  awk -v o="$ours" -v t="$theirs" -v label="$label" 'BEGIN {
    printf "  %-22s ours %7d B  gifsicle -O3 %7d B  ours/gifsicle %.3f (goal: at most 1.0)\n",
           label, o, t, o / t
  }'
}
gif "without the lesson"
gif "with the lesson" --lesson
gif "lesson, --scale=2" --lesson --scale=2
