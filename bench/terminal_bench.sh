#!/bin/bash
# The terminal device in symbol mode, in a tmux pane whose output is copied
# to a file (pipe-pane):
#  1. bytes written for the first picture (the whole screen) and for each
#     later one, which rewrites only the rows that changed (goal: a quarter
#     of a full picture or less);
#  2. CPU used while the program waits 3 s at a pause (goal: a few ms; a
#     polling loop shows up here).
#
# Usage: bench/terminal_bench.sh [path/to/percept] [COLSxROWS]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$here/build/percept}")
size=${2:-100x40}
if [ ! -x "$bin" ]; then
  echo "no program at $bin (build it first, or pass its path)" >&2
  exit 2
fi
command -v tmux >/dev/null || { echo "needs tmux" >&2; exit 2; }

work=$(mktemp -d)
sock="percept-terminal-bench-$$"
export LANG=C.UTF-8
tm() { tmux -u -L "$sock" -f /dev/null "$@"; }
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

out="$work/output"
: >"$out"
tm new-session -d -s bench -x "${size%x*}" -y "${size#*x}" \
  "cd $work && echo \$\$ >pid && exec env PERCEPT_VIDEO=terminal $bin"
tm pipe-pane -o -t bench "cat >>$out"

bytes() { stat -c %s "$out"; }
# Waits until the output has not grown for 0.5 s (at most 20 s).
settle() {
  local last=-1 now tries=0
  while ((tries++ < 40)); do
    now=$(bytes)
    ((now == last && now > 0)) && return 0
    last=$now
    sleep 0.5
  done
  echo "output did not settle" >&2
  return 1
}

for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.1; done
pid=$(cat "$work/pid")
settle
first=$(bytes)

# CPU (user + system, in clock ticks) of the waiting program.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep 3
t1=$(ticks)

# The 16 pauses of the run, one key each; the last key ends it.
: >"$work/sizes"
prev=$first
for _ in $(seq 15); do
  tm send-keys -t bench Space
  settle
  now=$(bytes)
  echo $((now - prev)) >>"$work/sizes"
  prev=$now
done
tm send-keys -t bench Space

echo "terminal $size, symbol mode ($bin)"
echo "  first picture (whole screen): $first bytes"
sort -n "$work/sizes" | awk -v first="$first" '
  { v[NR] = $1; sum += $1 }
  END {
    mean = sum / NR
    printf "  later pictures (%d): min %d  median %d  max %d  mean %.0f bytes\n",
           NR, v[1], v[int((NR + 1) / 2)], v[NR], mean
    printf "  mean later / full: %.3f (goal 0.25 or less)\n", mean / first
  }'
echo "  CPU while waiting 3 s at a pause: $(((t1 - t0) * 1000 / hz)) ms (goal: a few ms)"
