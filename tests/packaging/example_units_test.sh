#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# systemd-analyze verify on the example service and timer: any message
# fails. The units' Documentation= is checked against the built manual
# page. Exits 77 (skipped) when systemd-analyze is not installed.
# Usage: example_units_test.sh examples-dir built-manual-page
set -euo pipefail
examples=$1
page=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "example_units_test: skipped: systemd-analyze is not installed (scripts/bootstrap test" \
    "installs systemd)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1"
cp "$page" "$work/man/man1/logsnip.1"
status=0
messages=$(MANPATH=$work/man systemd-analyze verify "$examples/logsnip-trim.timer" \
  "$examples/logsnip-trim.service" 2>&1) || status=$?
if ((status != 0)) || [ -n "$messages" ]; then
  echo "$messages"
  echo "example_units_test: systemd-analyze verify failed (exit status $status)" >&2
  exit 1
fi
echo "example_units_test: systemd-analyze verify passes logsnip-trim.timer and logsnip-trim.service"
