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
