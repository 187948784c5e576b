#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sources the bash completion of logsnip after bash-completion's own
# functions and checks a table of command lines: the options it offers are
# those that the program's --help lists, -C offers folders and --saved file
# names (also joined with "=" and after an abbreviation), a date nothing.
# Exits 77 (skipped) when bash-completion is not installed.
# Usage: bash_completion_test.sh completion-script built-program
set -euo pipefail
completion=$(realpath "$1")
program=$(realpath "$2")
library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
  echo "bash_completion_test: skipped: $library is missing (scripts/bootstrap test installs" \
    "bash-completion)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bbs" "$work/archive"
touch "$work/callers" "$work/bbs/callers" "$work/dec87.log"
cd "$work"

# shellcheck source=/dev/null
source "$library"
# shellcheck source=/dev/null
source "$completion"

# The completions of the last of the words, split as bash splits the line
# (a "=" is a word of its own, with no blank beside it in the line), one a
# line, sorted.
completions() {
  COMP_WORDS=(logsnip "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=logsnip
  local i
  for ((i = 1; i <= COMP_CWORD; i++)); do
    if [ "${COMP_WORDS[i]}" != = ] && [ "${COMP_WORDS[i - 1]}" != = ]; then COMP_LINE+=" "; fi
    COMP_LINE+=${COMP_WORDS[i]}
  done
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _logsnip logsnip "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  if ((${#COMPREPLY[@]})); then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort; fi
}

# The options of the help text: the tags of its lines that start "  -".
help_options=$("$program" --help | sed -n 's/^  \(-[^ ].*\)/\1/p' | sed 's/  .*//; s/, /\n/g' |
  sed 's/ .*//' | LC_ALL=C sort)

failures=0
check() {
  local what=$1 want=$2 got
  shift 2
  got=$(completions "$@")
  if [ "$got" != "$want" ]; then
    echo "bash_completion_test: $what: logsnip $*: expected"$'\n'"$want"$'\n'"got"$'\n'"$got" >&2
    failures=$((failures + 1))
  fi
}
lines() { printf '%s\n' "$@"; }

check "every option of --help" "$help_options" ""
check "every option of --help after a dash" "$help_options" -
check "a long option" --dry-run --dr
check "the long options that start so" "$(lines --date --dry-run)" --d
check "folders after -C" "$(lines archive bbs)" -C ""
check "folders after -C that start so" bbs --date 12-15-87 -C b
check "file names after --saved" "$(lines archive bbs callers dec87.log)" --saved ""
check "file names after --saved=" "$(lines callers)" --saved = c
check "file names after an abbreviated --saved" dec87.log --sav d
check "nothing after --date" "" --date ""
check "nothing after --on-or-before=" "" --on-or-before = ""
check "options after a value" "$(lines --replace)" -C bbs --rep

if ((failures)); then exit 1; fi
echo "bash_completion_test: the completions of logsnip are as expected"
