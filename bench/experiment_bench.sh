#!/bin/bash
# What training on a set of one's own costs: a separable set of 100 points
# (two rows eight units apart along y = x/3 + 9) that the unit learns only
# after several hundred corrections, run headless with its keys piped and
# no output files.
#  1. cost per correction: the run cut off by --passes where it has made
#     about half its corrections, beside the whole run. Instructions counted
#     by callgrind (exact, one run each) and wall time (median of several
#     runs); the whole run may take at most 2.2 times the half's, and the
#     second half's cost per correction is set beside the first's (beyond
#     what a run with one pass costs);
#  2. peak memory (maximum resident set) of the whole run beside the
#     built-in ten's: the same within 10 %;
#  3. the watch for a run that comes round, in constant memory: a set of
#     four that cannot be learned and does not come round for a long while
#     (its weights drift as they round), at --passes=10 and
#     --passes=100000, both run to their limit: the same peak memory within
#     10 %.
#
# Usage: bench/experiment_bench.sh [path/to/percept] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/percept}
runs=${2:-9}

if [ ! -x "$bin" ]; then
  echo "no program at $bin (build it first, or pass its path)" >&2
  exit 2
fi
for tool in valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || {
    echo "needs $tool" >&2
    exit 2
  }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset PERCEPT_FRAMES PERCEPT_RECORD PERCEPT_TRACE PERCEPT_AUTO PERCEPT_LESSON PERCEPT_PRESET
export PERCEPT_VIDEO=headless

set_file=$work/hundred.csv
awk 'BEGIN {
  print "x,y,class"
  for (i = 0; i < 50; i++) {
    x = -49 + 2 * i
    base = (x >= 0 ? int(x / 3) : -int((-x + 2) / 3)) + 9  # floor(x / 3) + 9
    print x "," base + 4 ",1"
    print x "," base - 4 ",-1"
  }
}' >"$set_file"

keys() { printf '%05000d' 0; }
# As many keys as a run of any length takes.
keys_forever() { yes '' || true; }

# The whole run's corrections and the pass where about half were made.
keys | "$bin" --points="$set_file" --trace=- >"$work/log.csv"
corrections=$(($(wc -l <"$work/log.csv") - 1))
passes=$(tail -n 1 "$work/log.csv" | cut -d, -f1)
half_pass=$(awk -F, -v half=$((corrections / 2)) 'NR > 1 && NR - 1 >= half { print $1; exit }' "$work/log.csv")
keys | "$bin" --points="$set_file" --passes="$half_pass" --trace=- >"$work/half.csv" 2>/dev/null
half=$(($(wc -l <"$work/half.csv") - 1))
echo "set: 100 points; the whole run makes $corrections corrections, its last on pass $passes"
echo "cut at --passes=$half_pass: $half corrections"

whole_run() { keys | "$bin" --points="$set_file" >/dev/null 2>&1; }
half_run() { keys | "$bin" --points="$set_file" --passes="$half_pass" >/dev/null 2>&1; }
one_pass() { keys | "$bin" --points="$set_file" --passes=1 >/dev/null 2>&1; }
ten_run() { keys | "$bin" >/dev/null 2>&1; }

# Instructions of one run of "$@", as callgrind counts them.
instructions() {
  keys | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}
base_ir=$(instructions "$bin" --points="$set_file" --passes=1)
half_ir=$(instructions "$bin" --points="$set_file" --passes="$half_pass")
whole_ir=$(instructions "$bin" --points="$set_file")
one_pass_corrections=$(keys | "$bin" --points="$set_file" --passes=1 --trace=- 2>/dev/null | tail -n +2 | wc -l)

# Median wall time of $runs runs, in microseconds.
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$((10#$t))"; }
median_us() {
  local i t0
  for ((i = 0; i < runs; i++)); do
    t0=$(now_us)
    "$@"
    echo $(($(now_us) - t0))
  done | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
half_us=$(median_us half_run)
whole_us=$(median_us whole_run)

awk -v c1="$half" -v c2="$corrections" -v c0="$one_pass_corrections" \
  -v i0="$base_ir" -v i1="$half_ir" -v i2="$whole_ir" -v t1="$half_us" -v t2="$whole_us" 'BEGIN {
  printf "instructions: one pass %d (%d corrections), half %d, whole %d\n", i0, c0, i1, i2
  printf "  whole / half: %.3f for %.3f times the corrections (at most 2.2)\n", i2 / i1, c2 / c1
  first = (i1 - i0) / (c1 - c0); second = (i2 - i1) / (c2 - c1)
  printf "  per correction: %.0f in the first half, %.0f in the second (%.3f times)\n", first, second, second / first
  printf "wall time (median): half %.2f ms, whole %.2f ms: %.3f times\n", t1 / 1000, t2 / 1000, t2 / t1
  ok = i2 / i1 <= 2.2 * c2 / (2 * c1) && t2 / t1 <= 2.2 * c2 / (2 * c1)
  printf "  %s\n", ok ? "flat: within 2.2 times for twice the corrections" : "NOT FLAT"
}'

# Peak memory: the largest of a few runs' maximum resident set, in KiB
# (PEAK_RUNS of them, 5 unless set), each run given its keys by KEYS.
# Usage: peak_kib KEYS PROGRAM [OPTION]...
peak_kib() {
  local i best=0 kib source=$1
  shift
  for ((i = 0; i < ${PEAK_RUNS:-5}; i++)); do
    kib=$("$source" | /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
    ((kib > best)) && best=$kib
  done
  echo "$best"
}
ten_kib=$(peak_kib keys "$bin")
hundred_kib=$(peak_kib keys "$bin" --points="$set_file")
awk -v a="$ten_kib" -v b="$hundred_kib" 'BEGIN {
  printf "peak memory: the ten %d KiB, the hundred %d KiB: %+.1f %% (%s)\n", a, b, 100 * (b - a) / a,
         (b <= 1.1 * a && b >= 0.9 * a) ? "within 10 %" : "NOT within 10 %"
}'

drift=$work/drift.csv
printf '1,1,1\n2,2,-1\n3,3,1\n7,1,-1\n' >"$drift"
for passes in 10 100000; do
  last=$(keys_forever | "$bin" --points="$drift" --passes=$passes --trace=- 2>/dev/null | tail -n 1 | cut -d, -f1)
  [ "$last" = "$passes" ] || {
    echo "the drifting set ended on pass $last, not at its limit of $passes" >&2
    exit 1
  }
done
short_kib=$(PEAK_RUNS=3 peak_kib keys_forever "$bin" --points="$drift" --passes=10)
long_kib=$(PEAK_RUNS=3 peak_kib keys_forever "$bin" --points="$drift" --passes=100000)
awk -v a="$short_kib" -v b="$long_kib" 'BEGIN {
  printf "watching for a repeat: 10 passes %d KiB, 100000 passes %d KiB: %+.1f %% (%s)\n", a, b,
         100 * (b - a) / a, (b <= 1.1 * a) ? "constant" : "NOT constant"
}'
