#!/bin/bash
# The manual page: man and mandoc's lint read it without complaint (its
# date among the rest), it tells every option and variable the usage names
# and the same version, and cmake --install puts it beside the program and
# the fonts; the installed program runs from anywhere.
# Usage: man_test.sh PATH-TO-PERCEPT
set -u

percept=$(realpath "$1")
build=$(dirname "$percept")
page=$(cd "$(dirname "$0")/../.." && pwd)/percept.1
. "$(dirname "$0")/../support/checks.sh"

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$tmp/page")
[ -z "$warnings" ] || fail "man -l warns: $warnings"
[ -s "$tmp/page" ] || fail "man -l shows nothing"
lint=$(mandoc -T lint -W warning "$page" 2>&1)
[ -z "$lint" ] || fail "mandoc -T lint warns: $lint"

help=$("$percept" --help)
for word in $(grep -oE -- '--[a-z-]+|PERCEPT_[A-Z_]+' <<<"$help" | sort -u); do
  grep -qF -- "$word" "$tmp/page" || fail "the page does not tell $word"
done
# Before cmake --install there is no percept(1): the help says how to read
# the page from the source tree, by a path that leads to it there.
tree_page=$(grep -oE "'man -l [^']+' in the source tree" <<<"$help" | sed -E "s/^'man -l ([^']+)'.*/\1/")
if [ -z "$tree_page" ]; then
  fail "the help does not say how to read the page from the tree"
else
  (cd "$(dirname "$page")" && cmp -s "$tree_page" "$page") ||
    fail "the help's 'man -l $tree_page' is not the page in the tree"
fi
version=$("$percept" --version)
grep -qF "\"$version\"" "$page" || fail "the page is not of $version"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  fail "cmake --install failed"
  cat "$tmp/install.log"
}
for f in bin/percept share/percept/fonts/rowmant.jhf share/percept/fonts/rowmans.jhf \
  share/man/man1/percept.1.gz; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
gzip -dc "$prefix/share/man/man1/percept.1.gz" | cmp -s "$page" - || fail "the installed page differs"
mkdir "$tmp/elsewhere"
(cd "$tmp/elsewhere" && "$prefix/bin/percept" --video=headless --auto=0.05 --frames=out </dev/null)
status=$?
[ "$status" = 0 ] || fail "the installed program ended $status, expected 0"
[ "$(ls "$tmp/elsewhere/out" 2>/dev/null | wc -l)" = 17 ] || fail "the installed program's frames"

finish
