// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_CONSOLE_TERMINAL_H_
#define LOGSNIP_CONSOLE_TERMINAL_H_

#include <chrono>
#include <optional>

#include "console/key.h"
#include "console/screen.h"

namespace logsnip {

// When a frame must reach the display.
enum class Refresh : std::uint8_t {
  kNow,      // before a wait for a key, at the bell, at the program end
  kWhenDue,  // the program runs on: draw only if the last frame is old enough
};

// The platform's text console: draws a Screen, reads keys, sounds tones.
// The real one drives a POSIX terminal; tests use a fake.
//
// Every call may throw TerminationRequested (errors/run_end.h) when a
// termination signal has arrived, so that the run unwinds and restores the
// terminal.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Columns of the display: 80 when it has at least 80, else 40.
  virtual int Width() const = 0;
  // Brings the display up to date with `screen` (see Refresh).
  virtual void Show(const Screen& screen, Refresh refresh) = 0;
  // The next waiting key, without waiting; nullopt when none is waiting.
  virtual std::optional<Key> PollKey() = 0;
  // Waits for a key; nullopt when a break request arrived instead (the
  // request stays pending for TakeBreakRequest).
  virtual std::optional<Key> WaitKey() = 0;
  // The key poll of a running job, at every record: Show(screen,
  // Refresh::kWhenDue), then a pending break request (taken) as kBreakKey,
  // else PollKey(). A terminal may answer at once when no frame is due and
  // nothing has come.
  virtual std::optional<Key> ShowAndPollKey(const Screen& screen) {
    Show(screen, Refresh::kWhenDue);
    if (TakeBreakRequest()) return kBreakKey;
    return PollKey();
  }
  // A key that has already arrived (typed ahead, or the rest of a paste),
  // without waiting; nullopt when none has. A terminal that cannot tell
  // gives nullopt: its keys then come one wait at a time.
  virtual std::optional<Key> TakeTypedAhead() { return std::nullopt; }
  // True, and the request cleared, when a break request (SIGINT) is pending.
  virtual bool TakeBreakRequest() = 0;
  // Starts the 800 Hz bell and returns at once.
  virtual void Bell() = 0;
  // Sounds the two-part error tone of the line entry.
  virtual void ErrorTone() = 0;
  // Waits `duration` without taking keys (typed keys stay waiting).
  virtual void Pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_CONSOLE_TERMINAL_H_
