#!/bin/bash
# The program's icon, cut from its own picture: the panel "Graph" at the end
# of a headless run with the lesson (the points, the learnt boundary, the +1
# side dotted), framed as the program frames it. Writes OUT-DIR/percept.svg
# (the picture's pixels as squares) and OUT-DIR/SIZExSIZE/percept.png at the
# usual sizes, where the lines are thickened before the picture is shrunk so
# that they still show. The same program gives the same bytes.
# Usage: packaging/make-icons.sh PATH-TO-PERCEPT OUT-DIR
set -euo pipefail

percept=$1
out=$2
# ImageMagick 6 by its own path: an earlier convert on PATH may be a stand-in.
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
# No dates or other metadata in the PNG files, so that they are reproducible.
png_opts=(-strip -define png:exclude-chunks=date,time)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The last picture, which the lesson keeps until a key.
PERCEPT_VIDEO=headless "$percept" --lesson --frames="$work/frames" < <(yes "") >/dev/null
last=$(ls "$work/frames"/frame-*.png | tail -n 1)

# Inside the panel's frame, a square about the axes' crossing, framed again
# in white and set in black: 256 x 256.
"$convert" "$last" -crop 229x229+306+56 +repage -bordercolor white -border 1 \
  -background black -gravity center -extent 256x256 "${png_opts[@]}" "$work/icon.png"

mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$out/${size}x$size"
  # Each line about a pixel wide after the shrink: a disk of radius
  # (256/size - 1)/2.5 on the picture before it.
  radius=$(awk -v s="$size" 'BEGIN { r = (256 / s - 1) / 2.5; printf "%.1f", r }')
  thicken=()
  awk -v r="$radius" 'BEGIN { exit !(r >= 0.6) }' && thicken=(-morphology Dilate "Disk:$radius")
  "$convert" "$work/icon.png" "${thicken[@]}" -filter Box -resize "${size}x$size" \
    "${png_opts[@]}" "$out/${size}x$size/percept.png"
done

# The SVG: each run of same-coloured pixels along a row is one rectangle of
# a path, one path per colour; black is the background.
"$convert" "$work/icon.png" txt:- | awk '
  NR > 1 {
    split($1, xy, /[,:]/); x = xy[1]; y = xy[2]; c = $3
    if (c != runc || y != runy || x != runx + runw) flush()
    if (runw == 0) { runx = x; runy = y; runc = c }
    runw++
  }
  function flush() {
    if (runw > 0 && runc != "#000000") {
      if (!(runc in paths)) order[++n] = runc
      paths[runc] = paths[runc] sprintf("M%d %dh%dv1h-%dz", runx, runy, runw, runw)
    }
    runw = 0
  }
  END {
    flush()
    print "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\" shape-rendering=\"crispEdges\">"
    print "<rect width=\"256\" height=\"256\"/>"
    for (i = 1; i <= n; i++) printf "<path fill=\"%s\" d=\"%s\"/>\n", order[i], paths[order[i]]
    print "</svg>"
  }' >"$out/percept.svg"
