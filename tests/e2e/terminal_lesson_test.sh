#!/bin/bash
# The terminal's symbols as a person reads them, in tmux panes of 80 x 24,
# 100 x 40 and 200 x 60, the cells read with their colours
# (capture-pane -e): the lesson's lines legible and in one column, the +1
# side as cell backgrounds, the corrected point marked, the counters beside
# their labels, and every point its letter at every pause of a plain run.
# Each step waits for the frame file the program writes at its next pause.
# Usage: terminal_lesson_test.sh path/to/percept
set -u

prog=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
cells="$here/../support/term_cells.pl"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

sock="percept-lesson-test-$$"
source "$here/../support/tmux_pane.sh"

frames() { find "$work/$case_name" -name 'frame-*.png' 2>/dev/null | wc -l; }
more_frames() { (($(frames) > $1)); }
# ask QUESTION...: the cells' answer (see term_cells.pl) for the pane as it is.
ask() { capture | perl "$cells" "$@"; }

# start NAME COLS ROWS [OPTION...]: the program in a pane that size, at its first pause.
start() {
  case_name=$1
  mkdir -p "$work/$1"
  tm new-session -d -s "$1" -x "$2" -y "$3" -e LANG=C.UTF-8 \
    "cd $work/$1 && env PERCEPT_VIDEO=terminal PERCEPT_TERMINAL=symbols PERCEPT_FRAMES=$work/$1 $prog ${*:4}"
  wait_until 10 more_frames 0 || fail "no first pause"
  settled
}
# keys N: N keys, each once the last has reached its pause.
keys() {
  local n
  for _ in $(seq "$1"); do
    n=$(frames)
    tm send-keys -t "$case_name" Space
    wait_until 10 more_frames "$n" || fail "no pause after a key"
  done
  settled
}
# shows TEXT...: each text is somewhere in the pane, as characters.
shows() {
  local text
  text=$(ask text)
  for want in "$@"; do
    [[ "$text" == *"$want"* ]] || fail "\"$want\" is not on the screen"
  done
}

# 80 x 24: the lesson's lines get rows of their own, every number kept.
start lesson-80x24 80 24 --lesson
keys 8
shows "Correction 7" "28.46" "-11.70" "0.42" "+1 side"
[ "$(ask panel)" = "5 5" ] || fail "markers in the panel at correction 7: $(ask panel)"
keys 8
shows "Learned" "46.06" "8.30"

# 100 x 40: the lines in one column, the +1 side shaded (the weights after
# correction 7: 28.46 x - 11.70 y + 0.42), the corrected point marked.
start lesson-100x40 100 40 --lesson
keys 8
columns=$(ask column "Rule at a wrong answer" "w = (w0," "Correction 7" "x = -10, y = 50" \
  "w0 " "w1 " "threshold " "Line drawn" "+1 side")
[ "$(tr ' ' '\n' <<<"$columns" | sort -u | wc -l)" = 1 ] && [[ "$columns" != *-* ]] ||
  fail "the lesson's lines start in columns $columns"
read -r plus minus <<<"$(ask side 28.46 -11.70 0.42)"
((plus >= 60)) || fail "only $plus % of the +1 side shaded"
((minus >= 0 && minus <= 5)) || fail "$minus % of the other side shaded"
[ "$(ask marked -10 50)" = yes ] || fail "the corrected point (-10, 50) is not marked"
[ "$(ask panel)" = "5 5" ] || fail "markers in the panel: $(ask panel)"

# 200 x 60: a counter in its label's row.
start lesson-200x60 200 60 --lesson
keys 8
text=$(ask text)
grep -Eq '#of Itterations +3( |$)' <<<"$text" || fail "no 3 in the row of \"#of Itterations\""
grep -Eq '#of Wt Changes +7( |$)' <<<"$text" || fail "no 7 in the row of \"#of Wt Changes\""

# 80 x 24, plain: every point its letter at every pause.
start plain-80x24 80 24
for pause in $(seq 16); do
  [ "$pause" = 1 ] || keys 1
  [ "$(ask panel)" = "5 5" ] || fail "markers in the panel at pause $pause: $(ask panel)"
done

report "all passed"
