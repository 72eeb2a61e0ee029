#!/bin/bash
# The Debian package, built by cpack from this build into a temporary
# directory and looked at there, without installing it: it holds what a
# desktop needs; its program, unpacked anywhere, finds the fonts beside it
# and draws the build's frames; it depends on the packages of the libraries
# the program loads; its menu entry, metadata and the package itself pass
# their validators.
# Usage: package_test.sh PATH-TO-PERCEPT
set -u

percept=$(realpath "$1")
build=$(dirname "$percept")
. "$(dirname "$0")/../support/checks.sh"

version=$("$percept" --version | sed 's/^percept //')
deb=$tmp/percept_${version}_$(dpkg --print-architecture).deb
cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$tmp/cpack.log")"
if [ ! -f "$deb" ]; then
  fail "no $(basename "$deb"); cpack made: $(ls "$tmp")"
  finish
fi
root=$tmp/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

icons=usr/share/icons/hicolor
for f in usr/bin/percept usr/share/percept/fonts/rowmant.jhf usr/share/percept/fonts/rowmans.jhf \
  usr/share/man/man1/percept.1.gz usr/share/applications/percept.desktop \
  usr/share/metainfo/percept.metainfo.xml usr/share/doc/percept/copyright \
  usr/share/doc/percept/changelog.gz $icons/scalable/apps/percept.svg; do
  [ -f "$root/$f" ] || fail "not in the package: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x$size/apps/percept.png
  [ "$(identify -format '%wx%h' "$root/$png" 2>/dev/null)" = "${size}x$size" ] ||
    fail "not a ${size}x$size picture: $png"
done
# The scalable icon is the 256 one, pixel for pixel.
if ! cmp -s <(rsvg-convert "$root/$icons/scalable/apps/percept.svg" |
  convert png:- -background black -alpha remove rgb:-) \
  <(convert "$root/$icons/256x256/apps/percept.png" rgb:-); then
  fail "the SVG icon does not draw the PNG icon's picture"
fi
gzip -dc "$root/usr/share/man/man1/percept.1.gz" | cmp -s - "$(dirname "$0")/../../percept.1" ||
  fail "the packaged manual page is not percept.1"

# A whole run from where the package was unpacked, beside the build's; its
# fonts are the package's own, not the system's.
keys() { yes '' | head -n 16; }
mkdir "$tmp/build-run" "$tmp/package-run"
(cd "$tmp/build-run" && "$percept" --video=headless --frames=out < <(keys)) ||
  fail "the build's run failed"
# (LeakSanitizer, in a sanitized build, cannot run under ptrace: the build's
# run looks for leaks.)
(cd "$tmp/package-run" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
  strace -f -e trace=openat -o "$tmp/opened" \
  "$root/usr/bin/percept" --video=headless --frames=out < <(keys)) ||
  fail "the unpacked program's run ended $?"
for font in rowmant.jhf rowmans.jhf; do
  grep -qE "\"$root/usr/bin/../share/percept/fonts/$font\".* = [0-9]+$" "$tmp/opened" ||
    fail "the unpacked program did not open its own $font"
done
frames=$(ls "$tmp/build-run/out" | wc -l)
[ "$frames" = 17 ] || fail "the build's run wrote $frames frames"
diff -r "$tmp/build-run/out" "$tmp/package-run/out" >/dev/null ||
  fail "the unpacked program's frames differ from the build's"

# Each library the program loads is a dependency, as dpkg-shlibdeps found it.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(sed -E 's/ \([^)]*\)//g; s/ *[,|] */\n/g' <<<"$depends")
for so in $(readelf -d "$root/usr/bin/percept" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  owners=$(dpkg -S "*/$so" 2>/dev/null | cut -d: -f1 | sort -u)
  found=""
  for p in $owners; do grep -qxF "$p" <<<"$depended" && found=$p; done
  [ -n "$found" ] || fail "$so ($owners) is not in Depends: $depends"
done

desktop=$(desktop-file-validate "$root/usr/share/applications/percept.desktop" 2>&1) ||
  fail "desktop-file-validate: $desktop"
grep -E 'error:|warning:' <<<"$desktop" && fail "desktop-file-validate warns"
# The menu entry runs the lesson in a window, with options the program takes.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$root/usr/share/applications/percept.desktop")"
[[ "${command[0]-}" = percept && " ${command[*]} " = *" --video=window "* &&
  " ${command[*]} " = *" --lesson "* ]] || fail "the menu entry runs: ${command[*]-nothing}"
(cd "$tmp/package-run" && "$root/usr/bin/percept" "${command[@]:1}" --video=headless \
  < <(yes '') >/dev/null) || fail "the menu entry's options fail: ${command[*]-}"
appstream=$(appstreamcli validate --no-net "$root/usr/share/metainfo/percept.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $appstream"
lintian=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $lintian"

finish
