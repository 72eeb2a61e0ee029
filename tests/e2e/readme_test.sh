#!/bin/bash
# The README's commands still work, and its links lead somewhere. Every code
# block in README.md is fenced and says what it is:
#   sh       run as written, each block in an empty directory beside the
#            examples, `percept` and `build/percept` being this build's
#            program, headless, with endless newlines for keys (so a run
#            that waits for a person gets its keys), in bounded time; it
#            must end with status 0;
#   sh make  each line's make target exists (make -n): they build and test
#            the tree, which this suite is part of;
#   csv      each line is in the correction log of a whole run.
# Any other block, or an indented one, is a failure: a command the test
# cannot see is a command nobody checks. So is a link to a heading or a
# file that is not there, in the README or in docs/.
# Usage: readme_test.sh PATH-TO-PERCEPT
set -u

percept=$(realpath "$1")
src=$(cd "$(dirname "$0")/../.." && pwd)
readme=$src/README.md
. "$(dirname "$0")/../support/checks.sh"

mkdir -p "$tmp/bin"
ln -s "$percept" "$tmp/bin/percept"
# The runs see no display and none of the caller's settings.
unset DISPLAY WAYLAND_DISPLAY
for v in $(compgen -e | grep '^PERCEPT_'); do unset "$v"; done

# A whole run's log, for the csv blocks.
yes '' | head -n 16 | "$percept" --video=headless --trace="$tmp/run.csv" >/dev/null ||
  fail "the log's run failed"

run_sh() { # FILE LINE
  local dir=$tmp/run-$2
  mkdir -p "$dir/build"
  ln -s "$src/examples" "$dir/examples"
  ln -s "$percept" "$dir/build/percept"
  (cd "$dir" && yes '' | PATH=$tmp/bin:$PATH PERCEPT_VIDEO=headless \
    timeout 60 bash -e "$1" >"$tmp/out" 2>&1)
  local status=$?
  if [ "$status" != 0 ]; then
    fail "README line $2: the block ended $status"
    sed 's/^/  /' "$1" "$tmp/out" | head -40
  fi
}

run_make() { # FILE LINE
  local words
  while read -r -a words; do
    [ ${#words[@]} = 0 ] && continue
    if [ "${words[0]}" != make ]; then
      fail "README line $2: not a make command: ${words[*]}"
    elif ! make -n -C "$src" "${words[@]:1}" >/dev/null 2>"$tmp/out"; then
      fail "README line $2: make -n ${words[*]:1}: $(cat "$tmp/out")"
    fi
  done < <(sed 's/#.*//' "$1")
}

run_csv() { # FILE LINE
  local row
  while IFS= read -r row; do
    grep -qxF -- "$row" "$tmp/run.csv" || fail "README line $2: not in a run's log: $row"
  done <"$1"
}

# The blocks, in order: a file each, run by its kind.
n=0 kind="" start=0 blank=1 blocks=0
while IFS= read -r line; do
  n=$((n + 1))
  if [ -n "$kind" ]; then
    if [ "$line" = '```' ]; then
      blocks=$((blocks + 1))
      case "$kind" in
        sh) run_sh "$tmp/block" "$start" ;;
        "sh make") run_make "$tmp/block" "$start" ;;
        csv) run_csv "$tmp/block" "$start" ;;
        *) fail "README line $start: a block of kind '$kind' (sh, sh make or csv)" ;;
      esac
      kind=""
    else
      printf '%s\n' "$line" >>"$tmp/block"
    fi
  elif [[ "$line" == '```'* ]]; then
    kind=${line#'```'}
    [ -n "$kind" ] || kind="(none)"
    start=$n
    : >"$tmp/block"
  elif ((blank)) && [[ "$line" =~ ^(' '{4}|$'\t') ]]; then
    fail "README line $n: an indented block; fence it and say its kind"
  fi
  [ -z "$line" ] && blank=1 || blank=0
done <"$readme"
[ -z "$kind" ] || fail "README line $start: the block is never closed"
((blocks > 0)) || fail "no code blocks found in the README"

# Links: a heading of the same file (as GitHub names it) or a file beside it.
slugs() {
  grep -E '^#+ ' "$1" | sed -E 's/^#+ //' | tr '[:upper:]' '[:lower:]' |
    LC_ALL=C sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}
for doc in "$readme" "$src"/docs/*.md; do
  [ -f "$doc" ] || continue
  here=$(dirname "$doc")
  anchors=$(slugs "$doc")
  for target in $(sed '/^```/,/^```/d' "$doc" | grep -oE '\]\([^) ]+\)' | sed -E 's/^\]\((.*)\)$/\1/'); do
    case "$target" in
      *://*) ;;
      '#'*) grep -qxF -- "${target#\#}" <<<"$anchors" || fail "${doc#"$src"/}: no heading for $target" ;;
      *) [ -e "$here/${target%%#*}" ] || fail "${doc#"$src"/}: no file $target" ;;
    esac
  done
done

finish
