// SPDX-License-Identifier: MIT
// How a child process ended, in a form that tests compare and print.
#ifndef LOGSNIP_TESTS_SUPPORT_EXIT_STATUS_H_
#define LOGSNIP_TESTS_SUPPORT_EXIT_STATUS_H_

#include <ostream>
#include <string>

namespace logsnip::e2e {

// The end of a child process: either a normal exit with a code, or death by
// a signal. Compare with ExitStatus::Exited(0) in EXPECT_EQ.
struct ExitStatus {
  bool exited = false;  // true when the child called exit
  int code = -1;        // the exit code when exited, otherwise -1
  int signal = 0;       // the terminating signal when killed, otherwise 0

  // A normal exit with `exit_code`.
  static ExitStatus Exited(int exit_code);
  // Death by `signal_number`.
  static ExitStatus Killed(int signal_number);
  // Decodes a status word from waitpid; a stopped or unknown status gives the
  // default value (not exited, no signal).
  static ExitStatus FromWaitStatus(int wait_status);

  // "exit status 0" or "killed by signal 15 (Terminated)".
  std::string Describe() const;

  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// Prints Describe(), so that gtest messages are readable.
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_SUPPORT_EXIT_STATUS_H_
