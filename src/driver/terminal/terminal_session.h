// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_DRIVER_TERMINAL_TERMINAL_SESSION_H_
#define LOGSNIP_DRIVER_TERMINAL_TERMINAL_SESSION_H_

#include <optional>

#include "driver/terminal/posix_terminal.h"
#include "driver/terminal/terminal_guard.h"

namespace logsnip {

// The terminal of standard input and output for one run: raw mode and the
// signal handlers, set up and taken down with the termination signals held
// back, so that no signal can end the process while the terminal is raw
// and no handler is there to restore it. A signal held back during the
// take-down ends the process once the terminal is restored.
class TerminalSession {
 public:
  // Throws std::runtime_error when standard input refuses raw mode.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  PosixTerminal& terminal() { return *terminal_; }

 private:
  std::optional<TerminalGuard> guard_;
  std::optional<PosixTerminal> terminal_;
};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINAL_TERMINAL_SESSION_H_
