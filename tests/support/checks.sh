# Sourced by the e2e scripts: fail records what went wrong and goes on, so
# that one run tells every fault; finish ends with the tally. $tmp is a
# temporary directory, removed on exit.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "PASS"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
