#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The examples of the package say one thing: the crontab line of
# docs/examples/crontab is the one of the manual page's EXAMPLES (which the
# end-to-end tests run) and of the README, and the service beside it runs
# that line's command, read as systemd and cron read them.
# Usage: examples_test.sh source-dir
set -euo pipefail
source_dir=$1
examples=$source_dir/docs/examples
failures=0
fail() {
  echo "examples_test: $*" >&2
  failures=$((failures + 1))
}

job=$(grep -v '^#' "$examples/crontab")
if [ "$(wc -l <<<"$job")" != 1 ] || [[ $job != "5 0 1 * * logsnip "* ]]; then
  fail "$examples/crontab holds no single monthly job line: $job"
fi

# The manual page's line, from troff to text ("\-" is "-", "\e" is "\").
page_jobs=$(grep '^5 0 1 \* \* ' "$source_dir/docs/logsnip.1" | sed 's/\\-/-/g; s/\\e/\\/g')
[ -n "$page_jobs" ] || fail "the manual page holds no crontab line"
readme_jobs=$(sed -n 's/^    \(5 0 1 \* \* \)/\1/p' "$source_dir/README.md")
while IFS= read -r line; do
  [ -z "$line" ] || [ "$line" = "$job" ] || fail "a crontab line differs from $examples/crontab:"$'\n'"$line"
done <<<"$page_jobs"$'\n'"$readme_jobs"

# The service's command: the word after /bin/sh -c, whose %% systemd reads
# as % and $$ as $, is "exec" and the job's command, whose \% cron reads as %.
exec_start=$(sed -n 's/^ExecStart=//p' "$examples/logsnip-trim.service")
prefix="/bin/sh -c '"
if [[ $exec_start != "$prefix"*"'" ]]; then
  fail "the service does not run its command with $prefix...': $exec_start"
else
  service_command=${exec_start#"$prefix"}
  service_command=${service_command%"'"}
  # A lone % would be a specifier, a lone $ a variable of systemd's.
  bare=${service_command//%%/}
  bare=${bare//\$\$/}
  if [[ $bare == *[%\$]* ]]; then fail "the service's command has a lone % or \$: $exec_start"; fi
  service_command=${service_command//%%/%}
  service_command=${service_command//\$\$/\$}
  cron_command=${job#"5 0 1 * * "}
  cron_command=${cron_command//\\%/%}
  [ "$service_command" = "exec $cron_command" ] ||
    fail "the service runs"$'\n'"$service_command"$'\n'"and the crontab"$'\n'"$cron_command"
fi
grep -qx 'OnCalendar=\*-\*-01 00:05:00' "$examples/logsnip-trim.timer" ||
  fail "the timer does not fire at 00:05 on the first, as the crontab line does"

if ((failures)); then exit 1; fi
echo "examples_test: the crontab line, the manual page, the README and the service agree"
