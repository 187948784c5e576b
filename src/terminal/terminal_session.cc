// SPDX-License-Identifier: MIT
#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <string>

#include "terminal/terminal_signals.h"
#include "terminal/terminfo.h"

namespace logsnip {

// Builds the terminal in dependent steps and takes it down in reverse. Terminal type, locale and
// delay are read first; then the input is reopened, made raw by the guard and handed to the
// PosixTerminal.
bool JobControlAvailable() {
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) != 0) return false;
  // sa_handler is meaningful only without SA_SIGINFO.
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) return false;
  return getpgrp() != getsid(0);
}

int OpenOwnDescription(int fd) {
  struct stat terminal {};
  if (fstat(fd, &terminal) != 0 || !S_ISCHR(terminal.st_mode)) return -1;
  std::array<char, 256> name{};
  std::string paths[2] = {ttyname_r(fd, name.data(), name.size()) == 0 ? name.data() : "",
                          "/dev/tty"};
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const int own = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) continue;
    struct stat opened {};
    // The device numbers must match, or the path led to another device and the next is tried.
    if (fstat(own, &opened) == 0 && opened.st_rdev == terminal.st_rdev) return own;
    close(own);
  }
  return -1;
}

TerminalSession::TerminalSession() {
  PosixTerminalOptions options{.sequences = ReadControlSequences(),
                               .codec = LocaleCodec(LocaleCodeset()),
                               .escape_delay = PosixTerminal::EscapeDelay(std::getenv("ESCDELAY"))};
  const bool job_control = JobControlAvailable();
  TerminalSignals::Hold hold;
  input_fd_ = OpenOwnDescription(STDIN_FILENO);
  options.watch_input = input_fd_ >= 0;
  const int input = input_fd_ >= 0 ? input_fd_ : STDIN_FILENO;
  try {
    guard_.emplace(input, job_control);
  } catch (...) {
    // The destructor does not run after a throw here, so the descriptor is closed by hand.
    if (input_fd_ >= 0) close(input_fd_);
    throw;
  }
  if (job_control) options.guard = &*guard_;
  terminal_.emplace(guard_->erase_char(), input, STDOUT_FILENO, std::move(options));
}

TerminalSession::~TerminalSession() {
  TerminalSignals::Hold hold;
  // The terminal may hold a pointer to the guard, so it goes first; the guard restores through the
  // input descriptor, which therefore closes last.
  terminal_.reset();
  guard_.reset();
  if (input_fd_ >= 0) close(input_fd_);
}

}  // namespace logsnip
