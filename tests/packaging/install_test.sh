#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a built tree with cmake --install, once into a prefix and once
# under DESTDIR, and checks what lands: bin/logsnip (the built program, byte
# for byte, executable) and share/man/man1/logsnip.1 (its .TH line carrying
# the version and a date), and nothing else. Then removes the two files as
# the README's uninstall does and checks that no file is left.
# Usage: install_test.sh build-dir built-program version [cmake]
set -euo pipefail
build_dir=$1
program=$2
version=$3
cmake=${4:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "install_test: $*" >&2
  failures=$((failures + 1))
}

# Checks the tree under $1, which should hold exactly the installed files
# under the prefix folder $2 ("" when $1 is the prefix itself, or "usr").
check_tree() {
  local root=$1 base=$2 expected=()
  local lead=${base:+$base/}
  if [ -n "$base" ]; then expected+=("$base"); fi
  for entry in bin bin/logsnip share share/man share/man/man1 share/man/man1/logsnip.1; do
    expected+=("$lead$entry")
  done
  local want got
  want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
  got=$(cd "$root" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
  if [ "$got" != "$want" ]; then
    fail "under $root expected:"$'\n'"$want"$'\n'"found:"$'\n'"$got"
    return
  fi
  local bin=$root/${lead}bin/logsnip page=$root/${lead}share/man/man1/logsnip.1
  [ -x "$bin" ] || fail "$bin is not executable"
  cmp -s "$bin" "$program" || fail "$bin is not the built program $program"
  cmp -s "$page" "$build_dir/logsnip.1" || fail "$page is not the build's $build_dir/logsnip.1"
  local th
  th=$(grep -m 1 '^\.TH ' "$page" || true)
  local pattern="^\\.TH LOGSNIP 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"LOGSNIP ${version//./\\.}\" \"User Commands\"\$"
  [[ $th =~ $pattern ]] || fail "$page has the header line '$th'"
  if grep -q '@[A-Za-z_]*@' "$page"; then fail "$page keeps a placeholder"; fi
  # The README's uninstall of the source route: remove the two files.
  rm "$bin" "$page"
  got=$(cd "$root" && find . -mindepth 1 -not -type d -printf '%P\n')
  [ -z "$got" ] || fail "after the uninstall under $root: $got"
}

"$cmake" --install "$build_dir" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix" ""

DESTDIR="$work/stage" "$cmake" --install "$build_dir" --prefix /usr >/dev/null
check_tree "$work/stage" usr

if ((failures)); then exit 1; fi
echo "install_test: a prefix and DESTDIR each got bin/logsnip and share/man/man1/logsnip.1 only"
