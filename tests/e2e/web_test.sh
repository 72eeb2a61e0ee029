#!/bin/bash
# The web page in headless Chromium, Firefox ESR and WebKit
# (tests/web_test.mjs): builds it with `make web`, records the headless
# run's frames and log to hold it against, runs it in the three browsers at
# once, each browser's tests shared by several processes (Chromium's by
# three, Firefox's by four, WebKit's by three), so that the suite waits on
# no one of them for long. WebKit is WebKitGTK's MiniBrowser driven by
# WebKitWebDriver (webkit2gtk-driver); having no headless mode on Debian 12,
# each of its processes starts an Xvfb display of its own
# (tests/support/webdriver.mjs).
# Usage: web_test.sh PATH-TO-PERCEPT
set -u

percept=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The page is built by its own make target, from a fresh clone as well; the
# jobs of an outer make are not ours to share.
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$root" --no-print-directory web JOBS=4 \
  >"$tmp/build.log" 2>&1; then
  echo "FAIL: make web"
  tail -40 "$tmp/build.log"
  exit 1
fi

# The frames of the same run, one per pause and the last picture, and its
# correction log for the page's panel.
if ! printf '%016d' 0 | PERCEPT_VIDEO=headless PERCEPT_FRAMES="$tmp/frames" \
  PERCEPT_TRACE="$tmp/trace.csv" "$percept"; then
  echo "FAIL: the headless run that records the frames"
  exit 1
fi

# Two experiments' frames, from their files, for the page's ?points= and
# To the end.
for set in "xor --passes=2" narrow; do
  # shellcheck disable=SC2086 # the set's name and its options
  set -- $set
  if ! printf '%0500d' 0 | PERCEPT_VIDEO=headless "$percept" --lesson=0 --points="$root/examples/$1.csv" \
    --frames="$tmp/experiments/$1" "${@:2}" 2>/dev/null; then
    echo "FAIL: the headless run of examples/$1.csv"
    exit 1
  fi
done
export PERCEPT_EXPERIMENT_FRAMES="$tmp/experiments"

# A long run for To the end, the chart and the corrections table: 100
# points strewn and classed at random (by a fixed rule) that no line
# separates and whose weights never come round, 300 passes, and its log.
mkdir -p "$tmp/long"
for i in $(seq 0 99); do
  echo "$(((i * 37) % 121 - 60)),$(((i * 71 + 29) % 121 - 60)),$(((i * i) % 11 < 5 ? 1 : -1))"
done >"$tmp/long/points.csv"
if ! head -c 20000 /dev/zero | tr '\0' ' ' | PERCEPT_VIDEO=headless "$percept" --points="$tmp/long/points.csv" \
  --passes=300 --trace="$tmp/long/trace.csv" 2>/dev/null; then
  echo "FAIL: the headless run of the long run"
  exit 1
fi
export PERCEPT_LONG_RUN="$tmp/long"

# The GIF --record writes of the and set with the lesson at the page's
# fastest speed, for the page's own.
if ! printf '%0100d' 0 | PERCEPT_VIDEO=headless "$percept" --preset=and --lesson --auto=0.05 \
  --record="$tmp/and.gif" 2>/dev/null; then
  echo "FAIL: the headless run that records the and set's GIF"
  exit 1
fi
export PERCEPT_AND_GIF="$tmp/and.gif"

runs=("chromium 1/3" "chromium 2/3" "chromium 3/3" "firefox 1/4" "firefox 2/4" "firefox 3/4" "firefox 4/4"
  "webkit 1/3" "webkit 2/3" "webkit 3/3")
pids=()
for i in "${!runs[@]}"; do
  # shellcheck disable=SC2086 # the browser and its share, two words
  node "$here/web_test.mjs" "$root/build-web" "$tmp/frames" "$tmp/trace.csv" ${runs[$i]} \
    >"$tmp/run-$i.out" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!runs[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$tmp/run-$i.out"
done
exit $status
