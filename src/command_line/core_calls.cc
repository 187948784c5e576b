// SPDX-License-Identifier: MIT
#include "command_line/core_calls.h"

#include "command_line/folder.h"
#include "errors/error_number.h"

namespace logsnip {

// Turns the exceptions that core calls raise into returned values: CoreCall builds its failure on
// CoreError, and an exception other than ProgramError passes through both.
JobFailure CoreCall(const Disk& disk, JobAction action, std::string_view path,
                    const std::function<void()>& call) {
  return DiskFailure(disk, CoreError(call), action, path);
}

ErrorNumber CoreError(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramError& error) {
    return error.number();
  }
  return ErrorNumber::kNone;
}

}  // namespace logsnip
