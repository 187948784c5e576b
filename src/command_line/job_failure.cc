// SPDX-License-Identifier: MIT
#include "command_line/job_failure.h"

namespace logsnip {

JobFailure RuleFailure(ErrorNumber number, JobAction action, std::string_view path,
                       std::string_view rule) {
  return JobFailure{number, action, std::string(path), std::string(path), 0, std::string(rule)};
}

JobFailure About(JobFailure failure, std::string_view file) {
  if (failure.file.empty()) failure.file = file;
  return failure;
}

}  // namespace logsnip
