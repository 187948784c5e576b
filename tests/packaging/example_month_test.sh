#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The month of the monthly job: the date after --on-or-before and the name
# after --saved in the job line of docs/examples/logsnip-trim.cron,
# evaluated by sh as cron runs them on a table of days (the current day
# given to the inner date, as no clock can be set): on any day of a month,
# the first, a late third or its last, they name the last day of the month
# before and that month.
# Usage: example_month_test.sh cron-file
set -euo pipefail
cron_file=$1

job=$(grep '^5 0 1 \* \* ' "$cron_file")
command=${job//\\%/%}
on_or_before=${command#*--on-or-before }
on_or_before=${on_or_before%% --saved *}
saved=${command#*--saved }
saved=${saved%% --replace*}
# shellcheck disable=SC2016 # the shell's text, not expanded here
for expression in "$on_or_before" "$saved"; do
  if [[ $expression != '"$(date -d "$(date +'* ]]; then
    echo "example_month_test: not a date from the first of the current month: $expression" >&2
    exit 1
  fi
done

# The expression's value on `today` (YYYY-MM-DD): the inner date, which
# reads the clock, is told the day.
value_on() {
  # shellcheck disable=SC2016 # the shell's text, not expanded here
  local today=$1 expression=$2 from='$(date +'
  local to="\$(date -d $today +"
  sh -c "printf '%s\n' ${expression//"$from"/"$to"}"
}

# today | --on-or-before | --saved
cases=(
  '2027-03-03|02-28-27|202702.log'
  '2028-03-03|02-29-28|202802.log'
  '2027-01-03|12-31-26|202612.log'
  '2027-03-01|02-28-27|202702.log'
  '2027-03-31|02-28-27|202702.log'
  '2026-12-03|11-30-26|202611.log'
  '2100-03-03|02-28-00|210002.log'
)
failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r today want_date want_saved <<<"$case"
  got_date=$(value_on "$today" "$on_or_before")
  got_saved=$(value_on "$today" "$saved")
  if [ "$got_date" != "$want_date" ] || [ "$got_saved" != "$want_saved" ]; then
    echo "example_month_test: on $today: expected $want_date and $want_saved," \
      "got $got_date and $got_saved" >&2
    failures=$((failures + 1))
  fi
done
echo "example_month_test: ${#cases[@]} days, $failures wrong"
((failures == 0))
