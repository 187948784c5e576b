#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# systemd-analyze verify on the example units as an administrator deploys
# them for the folder /srv/bbs: the instance logsnip-trim@srv-bbs of the
# service and the timer (the name that systemd-escape --path gives), the
# user drop-in in the instance's drop-in folder, and the unit that the
# service's OnFailure= names, which must be shipped beside it; any message
# fails. That the drop-in folder is read at all is checked first, by a
# drop-in with a key that systemd does not know. The units' Documentation=
# is checked against the built manual page. Exits 77 (skipped) when
# systemd-analyze is not installed.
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
mkdir -p "$work/man/man1" "$work/units"
cp "$page" "$work/man/man1/logsnip.1"
units=$work/units
failures=0
fail() {
  echo "example_units_test: $*" >&2
  failures=$((failures + 1))
}

instance=$(systemd-escape --path /srv/bbs)
[ "$instance" = srv-bbs ] || fail "systemd-escape --path /srv/bbs gives $instance"
service=logsnip-trim@$instance.service
cp "$examples/logsnip-trim@.service" "$examples/logsnip-trim@.timer" "$units/"
mkdir "$units/$service.d"

# The messages of systemd-analyze verify on the units named, in $units;
# returns its exit status.
verify() {
  (cd "$units" && MANPATH=$work/man systemd-analyze verify "${@/#/./}" 2>&1)
}

printf '[Service]\nNoSuchKey=1\n' >"$units/$service.d/user.conf"
messages=$(verify "$service") || true
if [[ $messages != *NoSuchKey* ]]; then
  fail "systemd-analyze verify does not read the drop-in folder beside the units: $messages"
fi
cp "$examples/logsnip-trim-user.conf" "$units/$service.d/user.conf"
grep -q '^User=' "$units/$service.d/user.conf" || fail "the drop-in sets no User="

# The unit of OnFailure=, with %n as the failed unit's name, is an instance
# of a template shipped beside the service.
on_failure=$(sed -n 's/^OnFailure=//p' "$examples/logsnip-trim@.service")
on_failure=${on_failure//%n/$service}
template=${on_failure%%@*}@.service
if [ -z "$on_failure" ] || [ ! -f "$examples/$template" ]; then
  fail "the service's OnFailure= names no unit shipped beside it: '$on_failure'"
else
  cp "$examples/$template" "$units/"
fi

status=0
messages=$(verify "logsnip-trim@$instance.timer" "$service" ${on_failure:+"$on_failure"}) ||
  status=$?
if ((status != 0)) || [ -n "$messages" ]; then
  echo "$messages"
  fail "systemd-analyze verify failed (exit status $status)"
fi

if ((failures)); then exit 1; fi
echo "example_units_test: systemd-analyze verify passes logsnip-trim@$instance.timer, $service" \
  "with its drop-in and $on_failure"
