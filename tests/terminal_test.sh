#!/bin/bash
# The terminal device end to end, in a tmux pane: the whole run played by
# keys, and every way out leaving the terminal as it was found — the same
# `stty -g`, the main screen back and the cursor shown — with the status the
# shell expects.
# Usage: terminal_test.sh path/to/percept
set -u

prog=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

work=$(mktemp -d)
sock="percept-terminal-test-$$"
export LANG=C.UTF-8
tm() { tmux -u -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/tmux.conf" <<'EOF'
set -g remain-on-exit on
set -g default-terminal tmux-256color
EOF

# Runs the program in the pane between two `stty -g`, keeping its pid and
# its status. Job control puts it in a process group of its own, as an
# interactive shell does, so Ctrl+C and Ctrl+Z reach it and not this shell;
# a stopped run waits for the file "resume" and is continued with fg.
# IGNORE_HUP=1 keeps this shell alive when the pane is killed.
cat >"$work/run.sh" <<'EOF'
dir=$1 prog=$2
shift 2
cd "$dir" || exit 1
[ -n "${IGNORE_HUP:-}" ] && trap '' HUP
trap : INT # else a run ended by Ctrl+C would end this script too
set -m
stty -g >before
env PERCEPT_VIDEO=terminal "$@" bash -c 'echo $$ >pid.tmp && mv pid.tmp pid; exec "$0"' "$prog"
status=$?
while [ "$status" = 148 ]; do
  : >stopped
  for _ in $(seq 150); do [ -e resume ] && break; sleep 0.1; done
  rm -f stopped resume
  fg >/dev/null
  status=$?
done
stty -g >after 2>/dev/null
echo "$status" >status
# The pane stays alive until the screen is checked: tmux hides a dead pane's cursor.
for _ in $(seq 100); do [ -e checked ] && break; sleep 0.1; done
EOF

failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  failures=$((failures + 1))
}

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false at the deadline.
wait_until() {
  local tries=$(($1 * 10))
  shift
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

pane() { tm display -p -t "$case_name" "$1" 2>/dev/null; }
drawn() { [ "$(pane '#{alternate_on}')" = 1 ] && [ -n "$(tm capture-pane -p -t "$case_name" | tr -d ' \n')" ]; }
finished() { [ -s "$dir/status" ]; }
# In columns: the longest line of the pane without its trailing blanks.
picture_width() { tm capture-pane -p -t "$case_name" | sed 's/ *$//' | wc -L; }
main_screen() { [ "$(pane '#{alternate_on}')" = 0 ]; }
cursor_shown() { [ "$(pane '#{cursor_flag}')" = 1 ]; }
is_running() { [ -s "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; }

# start NAME COLS ROWS [VAR=value...]: the program in a new session of that size.
start() {
  case_name=$1
  dir="$work/$1"
  mkdir -p "$dir"
  tm new-session -d -s "$1" -x "$2" -y "$3" -e LANG=C.UTF-8 \
    "IGNORE_HUP=${IGNORE_HUP:-} bash $work/run.sh $dir $prog ${*:4}"
  [ -n "${NO_PICTURE:-}" ] || wait_until 10 drawn || fail "no picture within 10 s"
}

# Sends keys one at a time, each after the picture for the last one is out.
keys() {
  local key
  for key in "$@"; do
    tm send-keys -t "$case_name" "$key"
    sleep 0.15
  done
}

# expect_end STATUS [TEXT]: the program ended with STATUS and gave the
# terminal back, and the main screen then shows TEXT (a grep pattern).
expect_end() {
  if ! wait_until 15 finished; then
    fail "still running after 15 s"
    is_running && kill -KILL "$(cat "$dir/pid")"
    return
  fi
  local status
  status=$(cat "$dir/status")
  [ "$status" = "$1" ] || fail "status $status, expected $1"
  cmp -s "$dir/before" "$dir/after" ||
    fail "terminal modes changed: $(cat "$dir/before") -> $(cat "$dir/after" 2>/dev/null)"
  # tmux may still be reading the last bytes the program wrote.
  wait_until 3 main_screen || fail "still on the alternate screen"
  wait_until 3 cursor_shown || fail "cursor left hidden"
  if [ -n "${2:-}" ]; then
    shows() { tm capture-pane -p -t "$case_name" | grep -q "$1"; }
    wait_until 3 shows "$2" || fail "the screen doesn't show \"$2\""
  fi
  : >"$dir/checked"
}

# The 16 pauses of a whole run, answered by keys of every kind: one that
# leaked as several keys would end the run early (an Esc among them, or
# too many keys), so status 0 says each was read as exactly one.
all_kinds=(Space a Enter Tab BSpace Up Down Left Right Home End PPage NPage IC DC F1)
more_kinds=(F4 F5 F10 F11 F12 C-Up S-Left M-x é € x y z 1 2 3 4)

case_name=not-a-terminal
out=$(PERCEPT_VIDEO=terminal "$prog" </dev/null)
status=$?
[ "$status" = 1 ] || fail "status $status, expected 1"
[[ "$out" == " Graphics System Error: "*"terminal"* ]] || fail "message: $out"

# At the last pause the picture, built up from changed cells alone, must be
# the one a full redraw at the same size gives (forced by a resize there and
# back).
start full-run 100 40
keys "${all_kinds[@]:0:15}"
sleep 0.5
tm capture-pane -e -p -t "$case_name" >"$dir/by-changes"
width_is() { [ "$(picture_width)" = "$1" ]; }
tm resize-window -t "$case_name" -x 99 -y 40
wait_until 5 width_is 99 || fail "not redrawn at 99 columns"
tm resize-window -t "$case_name" -x 100 -y 40
wait_until 5 width_is 100 || fail "not redrawn at 100 columns"
sleep 0.5
tm capture-pane -e -p -t "$case_name" >"$dir/redrawn"
cmp -s "$dir/by-changes" "$dir/redrawn" || fail "the picture built from changes differs from a full redraw"
keys "${all_kinds[15]}"
expect_end 0

start more-keys 100 40
keys "${more_kinds[@]}"
expect_end 0

start esc-first-pause 100 40
keys Escape
expect_end 1

start esc-later 100 40
keys Space Space Space Escape
expect_end 1

start ctrl-c 100 40
keys Space C-c
expect_end 130

# Signals sent from outside, at the second pause; each ends the process by
# that same signal (128 + its number).
for sig in TERM:143 HUP:129 QUIT:131 ABRT:134 SEGV:139; do
  start "kill-${sig%:*}" 100 40
  keys Space
  sleep 0.3
  kill -"${sig%:*}" "$(cat "$dir/pid")"
  expect_end "${sig#*:}"
done

# The floating-point fault path: its handler gives the terminal back and
# ends with status 3. Sent by hand at a pause once training has begun and
# the handler is in place.
start fp-fault 100 40
keys Space
pid=$(cat "$dir/pid")
catches_fpe() { (((16#$(awk '/^SigCgt/ { print $2 }' "/proc/$pid/status") >> 7) & 1)); }
wait_until 10 catches_fpe || fail "no handler for SIGFPE after the first key"
kill -FPE "$pid"
expect_end 3 "Abnormal program termination"

# A missing stroked font: graphics is closed, then the error.
NO_PICTURE=1 start font-failure 100 40 PERCEPT_FONT_PATH=/nonexistent
expect_end 1 "Graphics System Error: .*rowmant"

# Resized during a pause: drawn again at once at the new size.
start resize 60 20
small=$(picture_width)
tm resize-window -t "$case_name" -x 160 -y 60
wide() { (($(picture_width) > small + 50)); }
wait_until 5 wide || fail "not redrawn wider after the resize (width $(picture_width), was $small)"
tm resize-window -t "$case_name" -x 1 -y 1
sleep 0.3
tm resize-window -t "$case_name" -x 80 -y 30
sleep 0.3
is_running || fail "ended on a resize"
keys Space
is_running || fail "ended after a resize"
keys Escape
expect_end 1

# Stopped with Ctrl+Z the shell gets its modes back; continued, the
# program takes the terminal again and draws.
start stop-continue 100 40
keys Space C-z
stopped() { [ -e "$dir/stopped" ]; }
if wait_until 5 stopped; then
  tty=$(pane '#{pane_tty}')
  [ "$(stty -g -F "$tty")" = "$(cat "$dir/before")" ] || fail "modes not given back while stopped"
  wait_until 3 main_screen || fail "alternate screen kept while stopped"
  : >"$dir/resume"
  wait_until 5 drawn || fail "not drawn again after continuing"
  [ "$(stty -g -F "$tty")" != "$(cat "$dir/before")" ] || fail "raw mode not taken again"
else
  fail "Ctrl+Z did not stop it"
fi
keys Space Escape
expect_end 1

# The terminal lost under a program that ignores hangups: the key read ends
# as Esc instead of hanging or spinning.
IGNORE_HUP=1 start lost-terminal 100 40
pid=$(cat "$dir/pid")
tm kill-pane -t "$case_name"
if wait_until 15 finished; then
  [ "$(cat "$dir/status")" = 1 ] || fail "status $(cat "$dir/status"), expected 1"
else
  fail "still running after the terminal was lost"
  kill -KILL "$pid" 2>/dev/null
fi

# Extreme sizes never crash.
for size in 1x1 500x200; do
  start "size-$size" "${size%x*}" "${size#*x}"
  keys "${all_kinds[@]}"
  expect_end 0
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all terminal cases passed"
