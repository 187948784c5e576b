// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_CONSOLE_CONSOLE_H_
#define LOGSNIP_CONSOLE_CONSOLE_H_

#include <chrono>
#include <optional>

#include "console/key.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace logsnip {

// The program's channel to the operator: the screen model plus the keyboard
// and tones of a Terminal. Screen operations go straight to screen(); the
// console brings the display up to date at every key read, at the bell and
// at Present().
class Console {
 public:
  // Console start: a cleared screen as wide as the terminal, cursor hidden
  // at row 1, column 1, key line hidden, no break request.
  explicit Console(Terminal& terminal);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The screen model that every screen operation writes to.
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Key poll: a pending break request gives Ctrl-C (code 3); otherwise the
  // next waiting key, or nullopt at once when none waits.
  std::optional<Key> PollKey() {
    SoundPendingBells();
    return terminal_.ShowAndPollKey(screen_);
  }
  // Single-key read: waits for a key or a break request (code 3). A key
  // without a character code gives code 0 with its scan code dropped.
  Key ReadKey();
  // The line entry's wait: the cursor is visible only while it waits; a
  // break request counts as Ctrl-C. A key already waiting is taken without
  // drawing, so that a burst of keys is drawn in one frame.
  Key WaitEditKey();
  // Starts the bell. A pending break request is taken and ends the run as
  // a break does (EndOnBreak).
  void Bell();
  // The line entry's error tone.
  void ErrorTone();
  // A line end, "*Break*", then the program end (throws ProgramEnded).
  [[noreturn]] void EndOnBreak();
  // Waits without taking keys; typed keys stay waiting.
  void Pause(std::chrono::milliseconds duration);
  // Draws the screen now (the program end's last frame).
  void Present();

 private:
  void SoundPendingBells() {
    for (int n = screen_.TakeBells(); n > 0; --n) terminal_.Bell();
  }

  Terminal& terminal_;
  Screen screen_;
};

}  // namespace logsnip

#endif  // LOGSNIP_CONSOLE_CONSOLE_H_
