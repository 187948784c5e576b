#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the newest entry of a Debian changelog is of source package
# logsnip and carries the given upstream version: "logsnip (1.0) ..." or,
# with an epoch or a Debian revision, "logsnip (2:1.0-3) ...".
# Usage: changelog_version.sh changelog version
# Exits 0 when it does, 1 (saying why) when it does not.
set -euo pipefail
changelog=$1
version=$2

first=$(head -n 1 "$changelog")
pattern='^logsnip \(([^)[:space:]]+)\) [a-z-]+; urgency=[a-z]+$'
if [[ ! $first =~ $pattern ]]; then
  echo "changelog_version: $changelog does not start with a logsnip entry: $first" >&2
  exit 1
fi
full=${BASH_REMATCH[1]}
upstream=${full#*:}
if [[ $upstream == *-* ]]; then upstream=${upstream%-*}; fi
if [ "$upstream" != "$version" ]; then
  echo "changelog_version: $changelog is at $full (upstream $upstream), the project at $version" >&2
  exit 1
fi
