#!/bin/bash
# The terminal device end to end, in a tmux pane: the whole run played by
# keys, and every way out and back in leaving the terminal as it was found —
# the same `stty -g`, the main screen back and the cursor shown — with the
# status the shell expects. Each step waits for the frame file the program
# writes at its next pause.
# Usage: terminal_test.sh path/to/percept
set -u

prog=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

sock="percept-terminal-test-$$"
source "$(dirname "$0")/../support/tmux_pane.sh"
# The program's own handlers are under test, not the sanitizers'.
asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"

# Runs the program in the pane between two `stty -g`, keeping its pid and
# its status, and its frames in frames/. Job control puts it in a process
# group of its own, as an interactive shell does, so Ctrl+C and Ctrl+Z reach
# it and not this shell. A stopped run waits for the file "job" to say what
# the shell does: "fg", or "bg" and later "fg". (No shell loop around that:
# bash leaves a loop when a job in it stops.)
# IGNORE_HUP=1 keeps this shell alive when the pane is killed.
cat >"$work/run.sh" <<'EOF'
dir=$1 prog=$2
shift 2
cd "$dir" || exit 1
[ -n "${IGNORE_HUP:-}" ] && trap '' HUP
trap : INT # else a run ended by Ctrl+C would end this script too
ulimit -c 0
next_job() {
  for _ in $(seq 150); do [ -e job ] && break; sleep 0.1; done
  cat job 2>/dev/null
  rm -f job
}
follow() {
  [ "$1" = 148 ] || return "$1"
  : >stopped
  local job
  job=$(next_job)
  rm -f stopped
  if [ "$job" = bg ]; then
    bg >/dev/null
    : >backgrounded
    job=$(next_job)
    rm -f backgrounded
  fi
  fg >/dev/null
  follow $?
}
set -m
stty -g >before
env PERCEPT_VIDEO=terminal PERCEPT_FRAMES="$dir/frames" "$@" \
  bash -c 'echo $$ >pid.tmp && mv pid.tmp pid; exec "$0"' "$prog"
follow $?
status=$?
stty -g >after 2>/dev/null
echo "$status" >status
# The pane stays alive until the screen is checked: tmux hides a dead pane's cursor.
(for _ in $(seq 100); do [ -e checked ] && break; sleep 0.1; done)
EOF

pane() { tm display -p -t "$case_name" "$1" 2>/dev/null; }
frames() { find "$dir/frames" -name 'frame-*.png' 2>/dev/null | wc -l; }
more_frames() { (($(frames) > $1)); }
drawn() { [ "$(pane '#{alternate_on}')" = 1 ] && [ -n "$(tm capture-pane -p -t "$case_name" | tr -d ' \n')" ]; }
finished() { [ -s "$dir/status" ]; }
# In columns: the longest line of the pane without its trailing blanks.
picture_width() { tm capture-pane -p -t "$case_name" | sed 's/ *$//' | wc -L; }
# In rows: the lines of the pane with anything on them.
picture_rows() { tm capture-pane -p -t "$case_name" | grep -c '[^ ]'; }
# picture_is COLS ROWS: the picture drawn at a size, not just the old one cut
# by tmux (which resizes the terminal when it gets round to it).
picture_is() { [ "$(picture_width)" = "$1" ] && [ "$(picture_rows)" = "$2" ]; }
main_screen() { [ "$(pane '#{alternate_on}')" = 0 ]; }
cursor_shown() { [ "$(pane '#{cursor_flag}')" = 1 ]; }
is_running() { [ -s "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; }
pid() { cat "$dir/pid"; }
# The process state letter: T when stopped.
state() { awk '{ print $3 }' "/proc/$(pid)/stat" 2>/dev/null; }
not_stopped() { [ "$(state)" != T ]; }
tty_modes() { stty -g -F "$(pane '#{pane_tty}')"; }
given_back() { [ "$(tty_modes)" = "$(cat "$dir/before")" ] && main_screen; }
taken_again() { [ "$(tty_modes)" != "$(cat "$dir/before")" ] && drawn; }
exists() { [ -e "$dir/$1" ]; }

# launch NAME COLS ROWS [VAR=value...]: the program in a new session of that size.
launch() {
  case_name=$1
  dir="$work/$1"
  mkdir -p "$dir"
  tm new-session -d -s "$1" -x "$2" -y "$3" -e LANG=C.UTF-8 \
    "IGNORE_HUP=${IGNORE_HUP:-} bash $work/run.sh $dir $prog ASAN_OPTIONS=$asan ${*:4}"
}

# at NAME: the case later steps are about.
at() {
  case_name=$1
  dir="$work/$1"
}

# The first pause reached and, unless NO_PICTURE, its picture drawn.
wait_picture() {
  wait_until 10 more_frames 0 || fail "no first pause within 10 s"
  [ -n "${NO_PICTURE:-}" ] || wait_until 10 drawn || fail "no picture within 10 s"
}

start() {
  launch "$@"
  wait_picture
}

# Sends keys one at a time, each once the program has taken the last one
# and reached its next pause.
keys() {
  local key n
  for key in "$@"; do
    n=$(frames)
    tm send-keys -t "$case_name" "$key"
    wait_until 10 more_frames "$n" || fail "no pause after the key $key"
  done
}

# expect_end STATUS [TEXT]: the program ended with STATUS and gave the
# terminal back, and the main screen then shows TEXT (a grep pattern).
expect_end() {
  if ! wait_until 15 finished; then
    fail "still running after 15 s"
    is_running && kill -KILL "$(pid)"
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
more_kinds=(F4 F5 F10 F11 F12 C-Up S-Left M-x é € x y z 1 2 3)

case_name=not-a-terminal
out=$(PERCEPT_VIDEO=terminal "$prog" </dev/null)
status=$?
[ "$status" = 1 ] || fail "status $status, expected 1"
[[ "$out" == " Graphics System Error: "*"terminal"* ]] || fail "message: $out"

case_name=unknown-mode
out=$(PERCEPT_VIDEO=terminal PERCEPT_TERMINAL=$'six\033el' "$prog" </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || fail "status $status, expected 2"
expected='percept: bad value in PERCEPT_TERMINAL: "six\x1bel" (one of auto, kitty, sixel, symbols and blocks)'
[[ "$out" == "$expected"* ]] || fail "message: $out"

# At the last pause the picture, built up from changed cells alone, must be
# the one a full redraw at the same size gives (forced by a resize there and
# back: 99 x 37 cells, then 100 x 38 again).
start full-run 100 40
keys "${all_kinds[@]:0:15}"
settled
capture >"$dir/by-changes"
tm resize-window -t "$case_name" -x 99 -y 40
wait_until 5 picture_is 99 37 || fail "not redrawn at 99 columns"
tm resize-window -t "$case_name" -x 100 -y 40
wait_until 5 picture_is 100 38 || fail "not redrawn at 100 columns"
settled
capture >"$dir/redrawn"
cmp -s "$dir/by-changes" "$dir/redrawn" || fail "the picture built from changes differs from a full redraw"
keys "${all_kinds[15]}"
expect_end 0

# The texts as text, at 80 x 24 and 100 x 40: at the first pause the pane
# holds the labels and the status line as characters, and the ten points as
# five X and five O inside the panel, in the points' own order across and
# down (points in one column or row may come in either order); at every
# pause each counter reads what the correction log says, and nothing else
# is beside it.
# The points as the program plots them: x, y and marker.
points=("10 -10 O" "-18 10 X" "15 6 O" "-25 -15 X" "40 30 O" "-10 20 X" "50 10 O" "-10 50 X"
  "10 60 O" "3 -40 X")
labels=("Neural Net Simulation" "Graph" "Training Tests" "#of Itterations" "#of Wt Changes"
  "Esc aborts or press a key...")
# The markers of the pane, one "row col letter" a line, and the panel's
# corners as "top left bottom right" (its top-left is the rightmost ┌).
markers_and_panel() {
  local lines r c ch top=-1 left=-1 bottom=-1 right=-1
  mapfile -t lines < <(tm capture-pane -p -t "$case_name")
  for r in "${!lines[@]}"; do
    for ((c = 0; c < ${#lines[r]}; ++c)); do
      ch=${lines[r]:c:1}
      case $ch in
        X | O) echo "$r $c $ch" ;;
        ┌) ((c > left)) && top=$r left=$c ;;
      esac
    done
  done
  for ((r = top + 1; r < ${#lines[@]}; ++r)); do
    [ "${lines[r]:left:1}" = └ ] && bottom=$r && break
  done
  for ((c = left + 1; c < ${#lines[top]}; ++c)); do
    [ "${lines[top]:c:1}" = ┐ ] && right=$c && break
  done
  echo "panel $top $left $bottom $right"
}
# check_markers: counts, places and order of the pane's markers.
check_markers() {
  local found
  found=$(markers_and_panel)
  [ "$(grep -c ' X$' <<<"$found")" = 5 ] && [ "$(grep -c ' O$' <<<"$found")" = 5 ] ||
    fail "markers: $(grep -v panel <<<"$found" | awk '{ printf "%s(%s,%s) ", $3, $1, $2 }')"
  read -r _ top left bottom right < <(grep '^panel' <<<"$found")
  ((top >= 0 && bottom > top && right > left)) || fail "no panel found ($top $left $bottom $right)"
  awk -v t="$top" -v l="$left" -v b="$bottom" -v r="$right" \
    '$1 != "panel" && !($1 > t && $1 < b && $2 > l && $2 < r) { bad = 1 } END { exit bad }' \
    <<<"$found" || fail "a marker outside the panel"
  # In order: walking the points by x (by y, downwards) and the markers by
  # column (by row), each column's (row's) markers are the next points.
  in_order() {
    awk -v field="$1" 'FNR == NR { want[++n] = $2; next }
      { if ($1 != last) { group[++g] = ""; last = $1 } group[g] = group[g] $2 }
      END {
        k = 0
        for (i = 1; i <= g; ++i) {
          xs = gsub(/X/, "X", group[i]); size = length(group[i]); wx = 0
          for (j = 1; j <= size; ++j) if (want[k + j] == "X") ++wx
          if (wx != xs) exit 1
          k += size
        }
        exit k != n
      }' <(printf '%s\n' "${points[@]}" | awk -v f="$1" '{ print (f == 1 ? $1 : -$2), $3 }' |
      sort -n) <(grep -v panel <<<"$found" | awk -v f="$1" '{ print (f == 1 ? $2 : $1), $3 }' |
      sort -n)
  }
  in_order 1 || fail "the markers are not in the points' order across"
  in_order 2 || fail "the markers are not in the points' order down"
}
# counter LABEL: the number the pane shows after the label, "" for none,
# "?" when anything else is there.
counter() {
  local row rest
  row=$(tm capture-pane -p -t "$case_name" | grep -m1 -F "$1")
  rest=${row#*"$1"}
  [[ "$rest" =~ ^\ *([0-9]*)\ *[^\ 0-9] ]] && echo "${BASH_REMATCH[1]}" || echo "?"
}
yes '' | head -n 16 | "$prog" --video=headless --trace="$work/trace.csv" >/dev/null
# Per pause, the counters: passes and corrections so far, shown from the
# first correction on, passes from 2.
mapfile -t passes < <(tail -n +2 "$work/trace.csv" | cut -d, -f1)
for size in 80x24 100x40; do
  start "text-$size" "${size%x*}" "${size#*x}"
  settled
  for label in "${labels[@]}"; do
    tm capture-pane -p -t "$case_name" | grep -qF "$label" || fail "no \"$label\" at the first pause"
  done
  check_markers
  for pause in $(seq 1 16); do
    ((pause > 1)) && keys Space && settled
    want_passes="" want_changes=""
    if ((pause > 2)); then
      want_changes=$((pause - 2))
      ((${passes[pause - 3]} > 1)) && want_passes=${passes[pause - 3]}
    fi
    [ "$(counter "#of Itterations")" = "$want_passes" ] ||
      fail "pause $pause: passes read \"$(counter "#of Itterations")\", not \"$want_passes\""
    [ "$(counter "#of Wt Changes")" = "$want_changes" ] ||
      fail "pause $pause: corrections read \"$(counter "#of Wt Changes")\", not \"$want_changes\""
  done
  keys Space
  expect_end 0
done

# Keys typed ahead, all at once: each still one key, the run ends as usual.
start queued-keys 100 40
tm send-keys -t "$case_name" "${more_kinds[@]}"
expect_end 0

start esc-first-pause 100 40
keys Escape
expect_end 1

start esc-later 100 40
keys Space Space Space Escape
expect_end 1

start ctrl-c 100 40
keys Space
tm send-keys -t "$case_name" C-c
expect_end 130

# Every catchable signal whose default ends the process, sent from outside
# at the first pause: the terminal is given back, the run's unfinished GIF
# and log leave nothing behind, and the process ends by that same signal
# (128 + its number). The runs go side by side.
signals=(HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT
  XCPU XFSZ VTALRM PROF IO PWR SYS RTMIN RTMIN+1 RTMAX)
for sig in "${signals[@]}"; do
  launch "kill-$sig" 100 40 PERCEPT_RECORD=run.gif PERCEPT_TRACE=run.csv
done
for sig in "${signals[@]}"; do
  at "kill-$sig"
  wait_picture
  kill -"$sig" "$(pid)"
done
for sig in "${signals[@]}"; do
  at "kill-$sig"
  expect_end $((128 + $(kill -l "$sig")))
  left=$(find "$dir" -name '*.tmp-*' -printf '%P ')
  [ -z "$left" ] || fail "left $left"
done

# The floating-point fault path: its handler gives the terminal back and
# ends with status 3. Sent by hand at a pause once training has begun and
# the handler is in place.
start fp-fault 100 40
keys Space
catches_fpe() { (((16#$(awk '/^SigCgt/ { print $2 }' "/proc/$(pid)/status") >> 7) & 1)); }
wait_until 10 catches_fpe || fail "no handler for SIGFPE after the first key"
kill -FPE "$(pid)"
expect_end 3 "Abnormal program termination"

# A missing stroked font: graphics is closed, then the error; the run never
# started, so no frame is written.
launch font-failure 100 40 PERCEPT_FONT_PATH=/nonexistent
expect_end 1 "Graphics System Error: .*rowmant"
[ "$(frames)" = 0 ] || fail "a run that never started wrote $(frames) frames"

# Resized during a pause: drawn again at once at the new size.
start resize 60 20
small=$(picture_width)
tm resize-window -t "$case_name" -x 160 -y 60
wide() { (($(picture_width) > small + 50)); }
wait_until 5 wide || fail "not redrawn wider after the resize (width $(picture_width), was $small)"
tm resize-window -t "$case_name" -x 1 -y 1
tm resize-window -t "$case_name" -x 80 -y 30
wait_until 5 picture_is 80 30 || fail "not redrawn at 80 columns"
is_running || fail "ended on a resize"
keys Space
is_running || fail "ended after a resize"
keys Escape
expect_end 1

# A storm of resizes: the picture ends at the last size, 90 x 34 cells.
start resize-storm 100 60
for cols in 60 150 70 140 80 130 90; do tm resize-window -t "$case_name" -x $cols -y 60; done
wait_until 5 picture_is 90 34 ||
  fail "not drawn at the last size ($(picture_width) x $(picture_rows))"
keys Escape
expect_end 1

# Stopped with Ctrl+Z the shell gets its modes back; continued with fg, the
# program takes the terminal again and draws.
start stop-fg 100 40
keys Space
tm send-keys -t "$case_name" C-z
if wait_until 5 exists stopped; then
  wait_until 3 given_back || fail "terminal not given back while stopped"
  echo fg >"$dir/job"
  wait_until 5 taken_again || fail "terminal not taken again after fg"
else
  fail "Ctrl+Z did not stop it"
fi
keys Space Escape
expect_end 1

# Stopped, then running in the background with bg: it leaves the terminal
# to the shell and keeps running, never stopped by reading it; brought back
# with fg, it takes the terminal again and goes on.
start stop-bg-fg 100 40
keys Space
tm send-keys -t "$case_name" C-z
if wait_until 5 exists stopped; then
  echo bg >"$dir/job"
  wait_until 5 exists backgrounded || fail "not put in the background"
  running_in_background() { not_stopped && given_back; }
  # A second of watching: it must not stop itself on the terminal meanwhile.
  for _ in $(seq 10); do
    running_in_background || break
    sleep 0.1
  done
  running_in_background || fail "in the background: state $(state), modes $(tty_modes)"
  echo fg >"$dir/job"
  wait_until 5 taken_again || fail "terminal not taken again after bg and fg"
else
  fail "Ctrl+Z did not stop it"
fi
keys Space Escape
expect_end 1

# Stops and continues in quick pairs, from outside: the last word is
# continue, so it must not be left stopped, and the terminal ends as found.
start stop-storm 100 40
keys Space
for _ in $(seq 40); do kill -TSTP "$(pid)"; kill -CONT "$(pid)"; done
wait_until 3 not_stopped || fail "left stopped after a stop/continue storm"
# The shell may have seen stops go by and taken the terminal: fg, as often
# as it asks.
back_in_front() {
  taken_again && return 0
  exists stopped && ! exists job && echo fg >"$dir/job"
  return 1
}
wait_until 10 back_in_front || fail "terminal not taken again after the storm"
keys Space Escape
expect_end 1

# The terminal lost under a program that ignores hangups: the key read ends
# as Esc instead of hanging or spinning.
IGNORE_HUP=1 start lost-terminal 100 40
lost_pid=$(pid)
tm kill-pane -t "$case_name"
if wait_until 15 finished; then
  [ "$(cat "$dir/status")" = 1 ] || fail "status $(cat "$dir/status"), expected 1"
else
  fail "still running after the terminal was lost"
  kill -KILL "$lost_pid" 2>/dev/null
fi

# Extreme sizes never crash. A one-cell picture may well be blank.
NO_PICTURE=1 start size-1x1 1 1
keys "${all_kinds[@]}"
expect_end 0
start size-500x200 500 200
keys "${all_kinds[@]}"
expect_end 0

report "all terminal cases passed"
