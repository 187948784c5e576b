// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_DRIVER_TERMINAL_TERMINAL_GUARD_H_
#define LOGSNIP_DRIVER_TERMINAL_TERMINAL_GUARD_H_

#include <termios.h>
#include <unistd.h>

#include <cstdint>

namespace logsnip {

// True when standard input and standard output are both terminals, which
// the program needs before it draws or opens anything.
bool StandardStreamsAreTerminals();

// Puts a terminal in raw mode for its lifetime and restores it afterwards.
//
// Raw mode: no echo, no line editing, no signal keys (Ctrl-C arrives as byte
// 3, Ctrl-\ as 28, Ctrl-Z as 26), no flow control (Ctrl-S and Ctrl-Q arrive
// as 19 and 17), no CR-to-LF translation (Enter arrives as 13), no output
// processing, 8-bit characters, and reads that return whatever has arrived
// (meant to be called after poll reports input).
//
// The destructor shows the cursor with the terminal's default shape
// (ESC [ ? 25 h, ESC [ 0 SP q), then restores the saved settings once the
// output has drained; typed-ahead input is kept and the screen is not
// cleared. Failures there are ignored: nothing more can be done.
class TerminalGuard {
 public:
  // Saves the settings of the terminal on `input_fd` and switches it to raw
  // mode, keeping keys typed ahead; `output_fd` gets the cursor sequences at
  // the end. Throws
  // std::runtime_error when `input_fd` is not a terminal or refuses the
  // settings (then nothing was changed).
  explicit TerminalGuard(int input_fd = STDIN_FILENO, int output_fd = STDOUT_FILENO);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // The terminal's erase character (termios VERASE) before raw mode, which
  // the key decoder reads as Backspace.
  std::uint8_t erase_char() const { return static_cast<std::uint8_t>(saved_.c_cc[VERASE]); }

 private:
  int input_fd_;
  int output_fd_;
  termios saved_{};
};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINAL_TERMINAL_GUARD_H_
