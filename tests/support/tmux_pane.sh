# Sourced by the tests that drive the program in tmux panes: a tmux server
# of the test's own (named by $sock before sourcing) with its config in the
# scratch directory $work, kept when KEEP is set; failures counted by
# `fail`, and `report TEXT` to end. $case_name names the pane in question.

work=$(mktemp -d)
export LANG=C.UTF-8
tm() { tmux -u -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/tmux.conf" <<'CONF'
set -g remain-on-exit on
set -g default-terminal tmux-256color
CONF

failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  failures=$((failures + 1))
}

# report TEXT: the count of failures and status 1, or TEXT and status 0.
report() {
  if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "$1"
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

capture() { tm capture-pane -e -p -t "$case_name"; }

# Until the pane looks the same twice running: tmux has drawn all it got.
settled() {
  local last now
  last=$(capture)
  for _ in $(seq 50); do
    sleep 0.1
    now=$(capture)
    [ "$now" = "$last" ] && return 0
    last=$now
  done
  return 1
}
