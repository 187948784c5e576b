# SPDX-License-Identifier: MIT
# Named, timed stages for the test scripts (sourced, not run). A script
# calls `stage NAME COMMAND...` for each stage: the stage's name is printed
# before it and its time after it, and when the script ends, passed or
# failed, one table of the stages and their times is printed, the stage
# that failed marked so. A stage fails as the script does, by `set -e`:
# the first command that fails ends it.
#
# Given a folder, stages_begin keeps the stages quiet: each stage's output
# (standard output and error) goes to a log file of its own there,
# NN-name.log, which is printed in full only when the stage fails; the
# lines of the stage's name and time, and the table, show as ever.
#
#   source "$(dirname "$0")/lib/stages.sh"
#   stages_begin scripts/test [log-folder]
#   stage build cmake --build build
#   stage suite ctest --test-dir build

stages_begin() {
  stages_script=$1
  stages_logs=${2:-}
  stages_started=$EPOCHREALTIME
  stages_names=()
  stages_times=()
  stages_outcomes=()
  stages_current=
  trap 'stages_table $?' EXIT
}

# Seconds from $1 (an EPOCHREALTIME) to now, with one decimal.
stages_since() {
  local now=$EPOCHREALTIME
  local micros=$(((${now/./} - ${1/./}) / 100000))
  printf '%d.%d' $((micros / 10)) $((micros % 10))
}

stage() {
  local name=$1
  shift
  stages_current=$name
  stages_current_started=$EPOCHREALTIME
  echo "$stages_script: ==> $name"
  if [ -n "$stages_logs" ]; then
    stage_quietly "$@"
  else
    "$@"
  fi
  local took
  took=$(stages_since "$stages_current_started")
  echo "$stages_script: <== $name: $took s"
  stages_names+=("$name")
  stages_times+=("$took")
  stages_outcomes+=(passed)
  stages_current=
}

# Runs the stage's command with its output in the stage's log file; on a
# failure prints the log and ends the script with the command's status.
# The command runs in a subshell of its own with `set -e` (which a command
# run under `if` or `||` would lose), stdin as the script's.
stage_quietly() {
  mkdir -p "$stages_logs"
  local log
  log=$stages_logs/$(printf '%02d' $((${#stages_names[@]} + 1)))-${stages_current//[^A-Za-z0-9+.-]/_}.log
  local status=0
  set +e
  (
    set -e
    "$@"
  ) >"$log" 2>&1
  status=$?
  set -e
  if ((status != 0)); then
    echo "$stages_script: $stages_current failed (exit status $status); its output, $log:"
    cat "$log"
    exit "$status"
  fi
}

stages_table() {
  local status=$1 i
  if [ -n "$stages_current" ]; then
    stages_names+=("$stages_current")
    stages_times+=("$(stages_since "$stages_current_started")")
    stages_outcomes+=("FAILED")
  fi
  echo
  printf '%-28s %9s  %s\n' stage seconds outcome
  for i in "${!stages_names[@]}"; do
    printf '%-28s %9s  %s\n' "${stages_names[$i]}" "${stages_times[$i]}" "${stages_outcomes[$i]}"
  done
  printf '%-28s %9s  %s\n' total "$(stages_since "$stages_started")" \
    "$( ((status == 0)) && echo passed || echo "FAILED (exit status $status)")"
}
