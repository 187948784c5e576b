// SPDX-License-Identifier: MIT
#include "support/exit_status.h"

#include <sys/wait.h>

#include <cstring>

namespace logsnip::e2e {

ExitStatus ExitStatus::Exited(int exit_code) {
  return ExitStatus{.exited = true, .code = exit_code, .signal = 0};
}

// Equality compares all three fields, so the ones that do not apply get the same fixed values as
// the defaults.
ExitStatus ExitStatus::Killed(int signal_number) {
  return ExitStatus{.exited = false, .code = -1, .signal = signal_number};
}

ExitStatus ExitStatus::FromWaitStatus(int wait_status) {
  // The exit code may be read only after WIFEXITED holds. It keeps the low eight bits, so a child
  // calling exit(256) compares equal to Exited(0).
  if (WIFEXITED(wait_status)) return Exited(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return Killed(WTERMSIG(wait_status));
  return ExitStatus{};
}

std::string ExitStatus::Describe() const {
  if (exited) return "exit status " + std::to_string(code);
  if (signal != 0) {
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
  return "no exit status";
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  return out << status.Describe();
}

}  // namespace logsnip::e2e
