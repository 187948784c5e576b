#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs changelog_version.sh on a table of first changelog lines and
# versions and checks each verdict.
# Usage: changelog_version_test.sh path/to/changelog_version.sh
set -euo pipefail
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# verdict | project version | first line of the changelog
cases=(
  'pass|1.0|logsnip (1.0) unstable; urgency=medium'
  'pass|1.0|logsnip (1.0-1) unstable; urgency=low'
  'pass|1.0|logsnip (2:1.0-3) bookworm-backports; urgency=medium'
  'pass|1.0.1|logsnip (1.0.1) unstable; urgency=medium'
  'fail|1.0|logsnip (1.1) unstable; urgency=medium'
  'fail|1.0|logsnip (1.0.1) unstable; urgency=medium'
  'fail|1.1|logsnip (1.0-1.1) unstable; urgency=medium'
  'fail|1.0|other (1.0) unstable; urgency=medium'
  'fail|1.0|logsnip 1.0 unstable; urgency=medium'
  'fail|1.0|'
)
failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r verdict version line <<<"$case"
  printf '%s\n\n  * An entry.\n' "$line" >"$work/changelog"
  if bash "$checker" "$work/changelog" "$version" 2>/dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$verdict" ]; then
    echo "changelog_version_test: '$line' against $version: expected $verdict, got $got" >&2
    failures=$((failures + 1))
  fi
done
echo "${#cases[@]} cases, $failures wrong"
((failures == 0))
