// SPDX-License-Identifier: MIT
#include "driver/terminal/terminal_guard.h"

#include <stdexcept>
#include <string_view>

namespace logsnip {

namespace {

// Tests for terminals and keeps one in raw mode from constructor to destructor. Raw mode is made
// by editing a copy of the settings read at the start. The untouched original serves the way back,
// both after a refused change and at the end.
constexpr std::string_view kRestoreCursor = "\x1b[0 q\x1b[?25h";

}  // namespace

bool StandardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

TerminalGuard::TerminalGuard(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {
  if (tcgetattr(input_fd_, &saved_) != 0) {
    throw std::runtime_error("standard input is not a terminal");
  }
  termios raw = saved_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read with nothing waiting blocks until one byte comes, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(input_fd_, TCSADRAIN, &raw) != 0) {
    // A constructor that throws gets no destructor call, so the saved settings go back here.
    tcsetattr(input_fd_, TCSANOW, &saved_);
    throw std::runtime_error("the terminal refused raw mode");
  }
}

TerminalGuard::~TerminalGuard() {
  std::string_view rest = kRestoreCursor;
  while (!rest.empty()) {
    const ssize_t written = write(output_fd_, rest.data(), rest.size());
    if (written <= 0) break;  // the terminal is gone or a signal came: give up
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  tcsetattr(input_fd_, TCSADRAIN, &saved_);
}

}  // namespace logsnip
