// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_TERMINAL_SESSION_H_
#define LOGSNIP_TERMINAL_TERMINAL_SESSION_H_

#include <optional>

#include "terminal/posix_terminal.h"
#include "terminal/terminal_guard.h"

namespace logsnip {

// The terminal of standard input and output for one run: raw mode and the
// signal handlers, set up and taken down with the termination signals held
// back, so that no signal can end the process while the terminal is raw
// and no handler is there to restore it. A signal held back during the
// take-down ends the process once the terminal is restored.
//
// Keys are read from a file description of the program's own on the
// terminal (it is opened again), so that the flags the input needs
// (O_ASYNC, O_NONBLOCK, the SIGIO owner) never touch the description the
// program shares with its shell, not even when it is killed. Where the
// terminal cannot be opened again, standard input is read as it is,
// unwatched. Job control (see PosixTerminal) is on unless SIGTSTP was
// ignored at the start or the program's process group is its session's
// (nobody is there to continue it: Ctrl-Z then stays a key).
class TerminalSession {
 public:
  // Reads TERM's terminfo entry, the locale and ESCDELAY, and sets the
  // terminal up. Throws std::runtime_error when the entry cannot serve
  // (TerminalTypeRefusal) or standard input refuses raw mode.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  PosixTerminal& terminal() { return *terminal_; }

 private:
  int input_fd_ = -1;  // the program's own description, or -1
  std::optional<TerminalGuard> guard_;
  std::optional<PosixTerminal> terminal_;
};

// Whether Ctrl-Z and SIGTSTP may suspend this process (see TerminalSession).
bool JobControlAvailable();

// A new file description, read-write and non-blocking, on the terminal of
// `fd`, or -1 when it cannot be opened again. Does not fail otherwise.
int OpenOwnDescription(int fd);

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_TERMINAL_SESSION_H_
