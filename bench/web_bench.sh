#!/bin/bash
# Builds the web page (make web) and measures it in headless Chromium
# (bench/web_bench.mjs): first picture beside a blank page with a canvas,
# renderer CPU at a pause, memory over 100 restarts, the picture's share of
# four windows (screenshots in OUT-DIR, build-web/bench by default), page
# size.
# Usage: bench/web_bench.sh [RUNS] [OUT-DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
make -C "$root" --no-print-directory web >/dev/null
node "$here/web_bench.mjs" "$root/build-web/percept.html" "${1:-15}" "${2:-$root/build-web/bench}"
