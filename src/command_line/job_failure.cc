// SPDX-License-Identifier: MIT
#include "command_line/job_failure.h"

namespace logsnip {

// Makes the JobFailure values that the job's steps hand up, from a broken rule, a signal or a
// failed system call. About names the file later, and only where none is set.
JobFailure RuleFailure(ErrorNumber number, JobAction action, std::string_view path,
                       std::string_view rule) {
  // With file and path equal, FailureText prints the name once.
  return JobFailure{number, action, std::string(path), std::string(path), 0, std::string(rule), 0};
}

JobFailure StopBySignal(int signal_number) {
  JobFailure stop;
  stop.signal_number = signal_number;
  return stop;
}

JobFailure JobFailureOf(const SystemFailure& failure, JobAction action, std::string_view path) {
  if (failure.ok()) return {};
  // The file is left empty for About to fill.
  JobFailure made{failure.number, action, "", std::string(path), failure.system_error, "", 0};
  if (!failure.path.empty()) made.path = failure.path;
  return made;
}

JobFailure About(JobFailure failure, std::string_view file) {
  if (failure.file.empty()) failure.file = file;
  return failure;
}

}  // namespace logsnip
