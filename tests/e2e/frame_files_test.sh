#!/bin/bash
# Frame files when the file system is against the run: a disk that fills up
# or is full, a directory that goes away, links under frame names, and the
# program killed at any moment. No frame name ever holds an empty or partial
# file, no temporary file outlives a signal, and a frame that cannot be written ends the run with status 1 and a
# line naming the file and the reason.
# Usage: frame_files_test.sh PATH-TO-PERCEPT
set -u

percept=$(realpath "$1")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

tmp=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

keys=$(printf '%16s' '')
export PERCEPT_VIDEO=headless

# Every file under a frame name in $1 is a whole PNG: it ends with IEND.
check_frames() {
  local name=$1 dir=$2 f
  for f in "$dir"/frame-*.png; do
    [ -e "$f" ] || continue
    [ -f "$f" ] && [ ! -L "$f" ] || fail "$name: $(basename "$f") is not a regular file"
    [ "$(tail -c 12 "$f" | od -An -tx1 | tr -d ' \n')" = 0000000049454e44ae426082 ] ||
      fail "$name: $(basename "$f") is not a whole PNG ($(stat -c %s "$f") bytes)"
  done
}

count_frames() { find "$1" -name 'frame-*.png' | wc -l; }

# Runs the whole run into $2; sets $status and $out.
run() {
  out=$(printf '%s' "$keys" | PERCEPT_FRAMES=$2 "$percept" 2>&1)
  status=$?
}

# Checks that run $1 into $2 failed on a frame with the reason $3.
check_failed() {
  local name=$1 dir=$2 reason=$3
  [ "$status" = 1 ] || fail "$name: status $status, expected 1"
  case $out in
    " Graphics System Error: Cannot write $dir/frame-"[0-9][0-9][0-9][0-9]".png: $reason") ;;
    *) fail "$name: printed '$out', expected the frame and '$reason'" ;;
  esac
  check_frames "$name" "$dir"
}

# --- Full disks: a small file system of its own, when this may mount one. ---
disk=$tmp/disk
mkdir -p "$disk"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=24k tmpfs "$disk" 2>/dev/null; then
  mounts+=("$disk")
  # Room for a few of the 17 frames, about 2 kB each.
  run "fills up" "$disk"
  check_failed "disk fills up" "$disk" "No space left on device"
  n=$(count_frames "$disk")
  ((n > 0 && n < 17)) || fail "disk fills up: $n frames written, expected some but not all"

  rm -f "$disk"/frame-*
  head -c 1M /dev/zero >"$disk/filler" 2>/dev/null
  run "full" "$disk"
  check_failed "disk full" "$disk" "No space left on device"
  [ "$(count_frames "$disk")" = 0 ] || fail "disk full: $(count_frames "$disk") frames written"
  umount "$disk"
  mounts=()
else
  echo "SKIP: full disks need root and a tmpfs mount"
fi

# --- The directory replaced by a file at a pause. ---
dir=$tmp/gone
mkdir -p "$dir"
mkfifo "$tmp/keys"
PERCEPT_FRAMES=$dir "$percept" <"$tmp/keys" >"$tmp/out" 2>&1 &
pid=$!
exec 4>"$tmp/keys"
printf '   ' >&4
for _ in $(seq 100); do [ -e "$dir/frame-0004.png" ] && break; sleep 0.05; done
mv "$dir" "$tmp/gone.old"
touch "$dir"
printf '%s' "$keys" >&4
exec 4>&-
wait $pid
status=$?
out=$(cat "$tmp/out")
[ "$status" = 1 ] || fail "directory gone: status $status, expected 1"
[ "$out" = " Graphics System Error: Cannot write $dir/frame-0005.png: Not a directory" ] ||
  fail "directory gone: printed '$out'"

# --- Links under frame names are replaced, never followed. ---
dir=$tmp/links
mkdir -p "$dir"
echo precious >"$tmp/target"
ln -s "$tmp/target" "$dir/frame-0005.png"
ln -s "$tmp/nowhere" "$dir/frame-0003.png"
run "links" "$dir"
[ "$status" = 0 ] || fail "links: status $status ($out)"
[ "$(cat "$tmp/target")" = precious ] || fail "links: the target of frame-0005.png was written"
[ -e "$tmp/nowhere" ] && fail "links: the dangling link frame-0003.png was followed"
check_frames "links" "$dir"
[ "$(count_frames "$dir")" = 17 ] || fail "links: $(count_frames "$dir") frames, expected 17"

# --- Killed at random moments: whatever frames there are, are whole, and ---
# no temporary file is left: a caught signal removes them, and where the
# file system has unnamed files even SIGKILL leaves none.
unnamed=0
command -v python3 >/dev/null &&
  python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY))' "$tmp" \
    2>/dev/null && unnamed=1
signals=(KILL TERM INT HUP QUIT)
for i in $(seq 40); do
  dir=$tmp/killed-$i
  sig=${signals[i % ${#signals[@]}]}
  printf '%s' "$keys" | PERCEPT_FRAMES=$dir PERCEPT_RECORD=$dir.gif PERCEPT_TRACE=$dir.csv \
    "$percept" >/dev/null 2>&1 &
  pid=$!
  sleep "0.0$((RANDOM % 4))$((RANDOM % 10))"
  kill -"$sig" $pid 2>/dev/null
  wait $pid 2>/dev/null
  check_frames "killed by SIG$sig, run $i" "$dir"
  if [ "$sig" != KILL ] || ((unnamed)); then
    left=$(find "$tmp" -name "*.tmp-*" -printf '%P ')
    [ -z "$left" ] || fail "killed by SIG$sig, run $i: left $left"
  fi
  find "$tmp" -name "*.tmp-*" -delete
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS"
