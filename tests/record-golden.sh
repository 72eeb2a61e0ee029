#!/bin/sh
# Re-records the reviewed frames from a build: look at every one before committing.
set -e
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/percept}
tmp=$(mktemp -d)
printf '%016d' 0 | PERCEPT_VIDEO=headless PERCEPT_FRAMES="$tmp" "$program"
mkdir -p "$here/data/golden"
for n in 0001 0002 0009 0017; do cp "$tmp/frame-$n.png" "$here/data/golden/"; done
rm -rf "$tmp"
echo "Recorded into $here/data/golden; review the pictures before committing."
