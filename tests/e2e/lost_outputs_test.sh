#!/bin/bash
# No output is lost: not to another output reached by another name, not to
# a run that fails before its first picture, not to a signal or a second
# run; and every failure is said where it can be read. Each case is the
# command a user would type, run in a directory of its own.
# Usage: lost_outputs_test.sh PATH-TO-PERCEPT
set -u

tmp=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
chmod 755 "$tmp"

# The commands name the program as a user would; another user runs the
# same copy.
mkdir -p "$tmp/bin"
cp "$1" "$tmp/bin/percept"
chmod 755 "$tmp/bin/percept"
# Runs a command with its standard output a pipe whose reader has gone.
cat >"$tmp/bin/into-gone-reader" <<'EOF'
#!/usr/bin/env python3
import os, signal, sys
r, w = os.pipe()
os.close(r)
os.dup2(w, 1)
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])
EOF
chmod 755 "$tmp/bin/into-gone-reader"
export PATH=$tmp/bin:$PATH PERCEPT_VIDEO=headless
keys=$(printf '%16s' '')

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the commands $2 in a new directory $tmp/$1 (left as $dir), the keys
# of a whole run on standard input; sets $status, $out and $err.
in_case() {
  dir=$tmp/$1
  mkdir -p "$dir"
  chmod 777 "$dir"
  (cd "$dir" && printf '%s' "$keys" | timeout 20 bash -c "$2" >"$dir/.out" 2>"$dir/.err")
  status=$?
  out=$(cat "$dir/.out")
  err=$(cat "$dir/.err")
}

holds() { cmp -s "$1" <(printf '%s' "$2"); }

expect() {
  local name=$1 want_status=$2 want_err=$3
  [ "$status" = "$want_status" ] || fail "$name: status $status, expected $want_status (stderr: $err)"
  [[ $err == *"$want_err"* ]] || fail "$name: stderr '$err', expected '$want_err'"
}

# --- One file reached two ways: refused at the start, both named. --------
# name | what is there first | the command | what standard error says
same_file=(
  "gif-out-log-file|:|percept --record=- --trace=out.csv >out.csv|--record and --trace name the same file (\"-\", \"out.csv\")"
  "log-out-gif-file|:|percept --trace=- --record=out.gif >out.gif|--record and --trace name the same file (\"out.gif\", \"-\")"
  "log-out-old-frame|:|percept --frames=. --trace=- >frame-0003.png|--trace writes into \"frame-0003.png\" of the --frames directory"
  "log-fd3-gif-file|:|percept --record=x.gif --trace=/dev/fd/3 3>x.gif|--record and --trace name the same file (\"x.gif\", \"/dev/fd/3\")"
  "fifo-and-hard-link|mkfifo ff && ln ff ff2|percept --record=ff --trace=ff2|--record and --trace name the same file (\"ff\", \"ff2\")"
  "two-nodes-one-device|mknod n1 c 1 3 && mknod n2 c 1 3|percept --record=n1 --trace=n2|--record and --trace name the same file (\"n1\", \"n2\")"
  "set-in-environment|:|PERCEPT_TRACE=run.x percept --record=run.x|--record and PERCEPT_TRACE name the same file"
)
for row in "${same_file[@]}"; do
  IFS='|' read -r name setup command says <<<"$row"
  in_case "$name" "$setup || exit 99; $command"
  if [ "$status" = 99 ]; then
    echo "SKIP: $name (cannot make what it needs: $err)"
    continue
  fi
  expect "$name" 2 "$says"
  for f in out.csv out.gif frame-0003.png x.gif; do
    [ ! -s "$dir/$f" ] || fail "$name: $f was written"
  done
done
# Both streams into one file: the refusal is in it, and nothing else.
in_case both-into-one "percept --record=- --trace=/dev/stderr >both 2>&1"
[ "$status" = 2 ] || fail "both-into-one: status $status, expected 2"
[ "$(head -c 9 "$dir/both")" = "percept: " ] || fail "both-into-one: the file holds $(head -c 40 "$dir/both" | od -c | head -2)"

# Apart, though it may look alike: each output whole.
apart=(
  "two-streams|percept --trace=- --record=/dev/stderr >run.csv 2>run.gif"
  "hard-linked-names|echo old >a.csv && ln a.csv b.gif && percept --trace=a.csv --record=b.gif"
)
for row in "${apart[@]}"; do
  IFS='|' read -r name command <<<"$row"
  in_case "$name" "$command"
  expect "$name" 0 ""
  [ "$(head -c 4 "$dir"/*.csv)" = pass ] || fail "$name: the log is $(head -c 20 "$dir"/*.csv)"
  [ "$(head -c 6 "$dir"/*.gif)" = GIF89a ] || fail "$name: the GIF is $(head -c 20 "$dir"/*.gif)"
done

# --- A run that cannot start keeps the last run's GIF and log. -----------
last_run="printf 'last GIF' >run.gif && printf 'last log' >run.csv"
long=$(printf 'd%.0s' {1..200})
long=$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$long/$(printf 'e%.0s' {1..69})
# name | what is there first | the command | its status | what standard error or output says
failed_start=(
  "frame-name-a-directory|mkdir -p out/frame-0001.png|percept --frames=out --record=run.gif --trace=run.csv|1|out/frame-0001.png: Is a directory"
  "frame-name-a-directory-later|mkdir -p out/frame-0012.png|percept --frames=out --record=run.gif --trace=run.csv|1|out/frame-0012.png: Is a directory"
)
for row in "${failed_start[@]}"; do
  IFS='|' read -r name setup command want_status says <<<"$row"
  in_case "$name" "$last_run && $setup && $command"
  err=$out$err
  expect "$name" "$want_status" "$says"
  holds "$dir/run.gif" "last GIF" || fail "$name: the last run's GIF was replaced"
  holds "$dir/run.csv" "last log" || fail "$name: the last run's log was replaced"
  [ -z "$(find "$dir/out" -name 'frame-*.png' -type f)" ] || fail "$name: frames written"
done
# A frames path near the longest a path may be: written there all the same.
in_case long-frames-path "$last_run && percept --frames=$long --record=run.gif --trace=run.csv"
expect long-frames-path 0 ""
[ "$(cd "$dir" && cd "$long" 2>/dev/null && ls frame-*.png | wc -l)" = 17 ] ||
  fail "long-frames-path: not 17 frames"
[ "$(head -c 6 "$dir/run.gif")" = GIF89a ] || fail "long-frames-path: no new GIF"
# A disk full at the first frame.
if [ "$(id -u)" = 0 ] && mkdir -p "$tmp/disk" && mount -t tmpfs -o size=16k tmpfs "$tmp/disk" 2>/dev/null; then
  mounts+=("$tmp/disk")
  in_case full-disk "$last_run && mkdir $tmp/disk/out && (cat /dev/zero >$tmp/disk/fill 2>/dev/null; true) && percept --frames=$tmp/disk/out --record=run.gif --trace=run.csv"
  err=$out$err
  expect full-disk 1 "No space left on device"
  holds "$dir/run.gif" "last GIF" || fail "full-disk: the last run's GIF was replaced"
  holds "$dir/run.csv" "last log" || fail "full-disk: the last run's log was replaced"
else
  echo "SKIP: full-disk (cannot mount a small file system)"
fi

# --- Old frames another user may not remove: none removed. ---------------
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  in_case sticky-shared "mkdir -m 1777 shared && touch shared/frame-0004.png &&
    for n in 01 02 03 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20; do touch shared/frame-00\$n.png; done &&
    chown 65534 shared/frame-00[01]*.png shared/frame-0020.png && chown 0 shared/frame-0004.png &&
    setpriv --reuid=65534 --regid=65534 --clear-groups percept --frames=shared"
  err=$out$err
  expect sticky-shared 1 "Cannot remove the earlier frame shared/frame-0004.png"
  [ "$(find "$dir/shared" -name 'frame-*.png' -size 0 | wc -l)" = 20 ] ||
    fail "sticky-shared: $(find "$dir/shared" -name 'frame-*.png' -size 0 | wc -l) of the 20 old frames left"
else
  echo "SKIP: sticky-shared (needs root and setpriv)"
fi

# --- A signal before the first picture: the directories made go. ---------
in_case signal-at-fifo "mkfifo ff && { percept --frames=new/deep --record=ff & pid=\$!; sleep 0.5;
  [ -d new/deep ] || echo 'no frames directory while waiting' >&2; kill -TERM \$pid; wait \$pid; }"
expect signal-at-fifo 143 ""
[ "$err" = "" ] || fail "signal-at-fifo: $err"
[ ! -e "$dir/new" ] || fail "signal-at-fifo: left $(cd "$dir" && find new)"

# --- A second run into a directory moved and made again mid-run. ---------
# The first run's frames stay where it began them, 1 to 5, and it ends at the
# sixth; the second has the new directory to itself.
in_case moved-mid-run "{ printf '    '; sleep 1.5; printf '%16s' ''; } | percept --frames=d 2>&1 | grep -q 'Cannot write d/frame-0006.png: another directory has taken its place' & a=\$!
  sleep 0.7; mv d d.moved; mkdir d; percept --frames=d </dev/null; b=\$?; wait \$a; exit \$((a = \$?, a * 10 + b))"
[ "$status" = 1 ] || fail "moved-mid-run: status $status, expected 0 from the first run's message, 1 (Esc at the end of its keys) from the second"
[ "$(find "$dir/d.moved" -name 'frame-*.png' | wc -l)" = 5 ] ||
  fail "moved-mid-run: the first run wrote $(find "$dir/d.moved" -name 'frame-*.png' | wc -l) frames where it began"
[ "$(find "$dir/d" -name 'frame-*.png' | wc -l)" = 2 ] ||
  fail "moved-mid-run: $(find "$dir/d" -name 'frame-*.png' | wc -l) frames in the new directory, expected the second run's two (its first picture, and the one it ends on)"

# --- Standard output that takes nothing: said on standard error. ---------
# name | the command | its status | what standard error says
unwritable=(
  "log-out-closed|percept --trace=- >&-|1|Cannot write -: Bad file descriptor"
  "log-out-full|percept --trace=- >/dev/full|1|Cannot write -: No space left on device"
  "log-out-reader-gone|into-gone-reader percept --trace=-|1|Cannot write -: Broken pipe"
  "help-out-full|percept --help >/dev/full|1|percept: write error: No space left on device"
  "help-out-closed|percept --help >&-|1|percept: write error: Bad file descriptor"
  "version-out-full|percept --version >/dev/full|1|percept: write error: No space left on device"
  "version-out-closed|percept --version >&-|1|percept: write error: Bad file descriptor"
  "help-out-reader-gone|into-gone-reader percept --help|0|"
)
for row in "${unwritable[@]}"; do
  IFS='|' read -r name command want_status says <<<"$row"
  in_case "$name" "$command"
  expect "$name" "$want_status" "$says"
done

# --- Pictures longer than the GIF can hold. ------------------------------
too_long=(
  "auto-over-gif-limit|percept --auto=1000 --record=run.gif|--auto is longer than a picture of the GIF can last (655.35 seconds) with --record"
  "auto-over-gif-limit-environment|PERCEPT_AUTO=655.36 percept --record=run.gif|PERCEPT_AUTO is longer than a picture of the GIF can last"
)
for row in "${too_long[@]}"; do
  IFS='|' read -r name command says <<<"$row"
  in_case "$name" "$command"
  expect "$name" 2 "$says"
  [ ! -e "$dir/run.gif" ] || fail "$name: a GIF was written"
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS"
