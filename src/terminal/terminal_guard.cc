// SPDX-License-Identifier: MIT
#include "terminal/terminal_guard.h"

#include <cerrno>
#include <stdexcept>

namespace logsnip {

// Derives raw settings once from those found on the terminal, then switches between the two: the
// constructor and Retake apply raw, Release and the destructor the saved ones.
bool StandardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

TerminalGuard::TerminalGuard(int fd, bool job_control) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) {
    throw std::runtime_error("standard input is not a terminal");
  }
  raw_ = saved_;
  raw_.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (job_control) {
    // The suspend key alone keeps its signal: Ctrl-C and Ctrl-\ stay keys.
    // Keys typed before it are kept, not flushed.
    raw_.c_lflag |= ISIG | NOFLSH;
    raw_.c_cc[VINTR] = _POSIX_VDISABLE;
    raw_.c_cc[VQUIT] = _POSIX_VDISABLE;
  }
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  // A read waits for at least one byte, with no timer.
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSADRAIN, &raw_) != 0) {
    // The destructor does not run when the constructor throws, so the saved settings go back here.
    tcsetattr(fd_, TCSANOW, &saved_);
    throw std::runtime_error("the terminal refused raw mode");
  }
}

TerminalGuard::~TerminalGuard() {
  Release();
}

void TerminalGuard::Release() {
  // Only an interruption is retried; any other error ends the loop, so a terminal that is gone
  // cannot keep it spinning.
  while (tcsetattr(fd_, TCSADRAIN, &saved_) != 0 && errno == EINTR) {
  }
}

void TerminalGuard::Retake() {
  while (tcsetattr(fd_, TCSADRAIN, &raw_) != 0 && errno == EINTR) {
  }
}

}  // namespace logsnip
