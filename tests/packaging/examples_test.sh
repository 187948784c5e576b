#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The examples of the package say one thing: the job line of
# docs/examples/logsnip-trim.cron (an /etc/cron.d file, with a user field)
# is the one of the manual page's EXAMPLES (which the end-to-end tests run)
# and of the README; the template service beside it runs that line's
# command for the folder of its instance, read as systemd and cron read
# them; its timer fires when the line does and catches up a missed start;
# the drop-in sets the line's user.
# Usage: examples_test.sh source-dir
set -euo pipefail
source_dir=$1
examples=$source_dir/docs/examples
failures=0
fail() {
  echo "examples_test: $*" >&2
  failures=$((failures + 1))
}

# The lines of the cron.d file that are neither comments nor settings.
job=$(grep -v -e '^#' -e '^[A-Z_]*=' "$examples/logsnip-trim.cron")
job_pattern='^5 0 1 \* \* ([a-z_][a-z0-9_-]*) (logsnip .*)$'
if [ "$(wc -l <<<"$job")" != 1 ] || [[ ! $job =~ $job_pattern ]]; then
  fail "$examples/logsnip-trim.cron holds no single monthly job line with a user field: $job"
  exit 1
fi
user=${BASH_REMATCH[1]}
cron_command=${BASH_REMATCH[2]//\\%/%}
[[ $cron_command == *" --quiet "* ]] || fail "the job line does not keep a job that went well quiet"

# The manual page's line, from troff to text ("\-" is "-", "\e" is "\").
page_jobs=$(grep '^5 0 1 \* \* ' "$source_dir/docs/logsnip.1" | sed 's/\\-/-/g; s/\\e/\\/g')
[ -n "$page_jobs" ] || fail "the manual page holds no cron line"
readme_jobs=$(sed -n 's/^    \(5 0 1 \* \* \)/\1/p' "$source_dir/README.md")
[ -n "$readme_jobs" ] || fail "the README holds no cron line"
while IFS= read -r line; do
  [ -z "$line" ] || [ "$line" = "$job" ] ||
    fail "a cron line differs from $examples/logsnip-trim.cron:"$'\n'"$line"
done <<<"$page_jobs"$'\n'"$readme_jobs"
# shellcheck disable=SC2016 # the old examples' text, not expanded
for old in 'date -d yesterday' 'User=bbs' '$$(date'; do
  if grep -rqF -- "$old" "$source_dir/docs/logsnip.1" "$source_dir/README.md"; then
    fail "the manual page or the README still shows the old example's $old"
  fi
done

# The service's command: the word after /bin/sh -c, whose %% systemd reads
# as % and $$ as $, is "exec" and the job's command with the folder as the
# shell's $1, which the words after it set to the instance's folder, %f.
service=$examples/logsnip-trim@.service
exec_start=$(sed -n 's/^ExecStart=//p' "$service")
prefix="/bin/sh -c '"
suffix="' logsnip-trim %f"
if [[ $exec_start != "$prefix"*"$suffix" ]]; then
  fail "the service does not run its command with $prefix...$suffix: $exec_start"
else
  service_command=${exec_start#"$prefix"}
  service_command=${service_command%"$suffix"}
  # A lone % would be a specifier, a lone $ a variable of systemd's.
  bare=${service_command//%%/}
  bare=${bare//\$\$/}
  if [[ $bare == *[%\$]* ]]; then fail "the service's command has a lone % or \$: $exec_start"; fi
  service_command=${service_command//%%/%}
  service_command=${service_command//\$\$/\$}
  # shellcheck disable=SC2016 # the shell's $1 in the service's command
  service_command=${service_command//'-C "$1"'/-C /srv/bbs}
  [ "$service_command" = "exec $cron_command" ] ||
    fail "the service runs"$'\n'"$service_command"$'\n'"and the cron line"$'\n'"$cron_command"
fi
grep -qx 'ReadWritePaths=%f' "$service" || fail "the service may not write the instance's folder"
if grep -q '^User=' "$service"; then fail "the service sets its user; the drop-in is to"; fi
grep -qx "User=$user" "$examples/logsnip-trim-user.conf" ||
  fail "the drop-in does not set the cron line's user, $user"

timer=$examples/logsnip-trim@.timer
grep -qx 'OnCalendar=\*-\*-01 00:05:00' "$timer" ||
  fail "the timer does not fire at 00:05 on the first, as the cron line does"
grep -qx 'Persistent=true' "$timer" || fail "the timer does not catch up a start it missed"

if ((failures)); then exit 1; fi
echo "examples_test: the cron line, the manual page, the README, the units and the drop-in agree"
