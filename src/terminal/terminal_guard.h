// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_TERMINAL_GUARD_H_
#define LOGSNIP_TERMINAL_TERMINAL_GUARD_H_

#include <termios.h>
#include <unistd.h>

#include <cstdint>

namespace logsnip {

// True when standard input and standard output are both terminals, which
// the program needs before it draws or opens anything.
bool StandardStreamsAreTerminals();

// Puts a terminal in raw mode for its lifetime and restores it afterwards.
//
// Raw mode: no echo, no line editing, no interrupt or quit key (Ctrl-C
// arrives as byte 3, Ctrl-\ as 28), no flow control (Ctrl-S and Ctrl-Q
// arrive as 19 and 17), no CR-to-LF translation (Enter arrives as 13), no
// output processing, 8-bit characters, and reads that return whatever has
// arrived (meant to be called after poll reports input). With job control
// the suspend key (VSUSP, Ctrl-Z unless the user chose another) still
// sends SIGTSTP, and keys typed before it stay waiting; without job control
// every key arrives as its byte (Ctrl-Z as 26).
//
// The terminal's settings are put back as they were found when the guard
// ends and at Release; the cursor and the screen are not its business (see
// Renderer::Leave). Typed-ahead input is kept.
class TerminalGuard {
 public:
  // Saves the settings of the terminal on `fd` and switches it to raw
  // mode, keeping keys typed ahead. Throws std::runtime_error when `fd` is
  // not a terminal or refuses the settings (then nothing was changed).
  explicit TerminalGuard(int fd = STDIN_FILENO, bool job_control = false);
  // Puts the saved settings back; failures are ignored (nothing more can
  // be done).
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // The terminal's erase character (termios VERASE) before raw mode, which
  // the key decoder reads as Backspace.
  std::uint8_t erase_char() const { return static_cast<std::uint8_t>(saved_.c_cc[VERASE]); }

  // Puts the saved settings back once the output has drained (before a
  // suspension). Failures are ignored.
  void Release();
  // Raw mode again (after the process was continued), retried when a
  // signal interrupts. From the background the call stops the process
  // (SIGTTOU) until it is in the foreground again. Failures are ignored:
  // the next read or write finds a terminal that is gone.
  void Retake();

 private:
  int fd_;
  termios saved_{};
  termios raw_{};
};

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_TERMINAL_GUARD_H_
