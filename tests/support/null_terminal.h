// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_NULL_TERMINAL_H_
#define LOGSNIP_TESTS_SUPPORT_NULL_TERMINAL_H_

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "console/key.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace logsnip {

// Thrown by NullTerminal::WaitKey when no key is left for a wait: the run
// asked for a key that it was never given.
struct NoKeyLeft {};

// A Terminal with nothing behind it, for the benchmarks and the fuzz
// targets: 80 columns; it draws nothing, sounds nothing, never pauses, and
// finds no key and no break request unless it is given them. The keys
// given by Type and Press answer the waits, in order, and only the waits;
// a key given by PressAfterPolls answers a poll, and only a poll, once that
// many polls have found nothing since the key before it was taken. A wait
// with no key left throws NoKeyLeft.
//
// Given a display (DrawOn), the frames go to the display, and the polls
// and the break requests are the display's; the waits are still answered
// from here. So a benchmark measures a real terminal through a whole run.
class NullTerminal final : public Terminal {
 public:
  NullTerminal() = default;
  // A terminal whose waits are answered by one char key per byte of
  // `chars`.
  explicit NullTerminal(std::string_view chars) { Type(chars); }

  // Adds one char key per byte of `chars` to the keys of the waits.
  void Type(std::string_view chars);
  // Adds `key` to the keys of the waits.
  void Press(Key key) { waited_.push_back(key); }
  // Adds `key` to the keys of the polls, found after `polls` empty polls.
  void PressAfterPolls(int polls, Key key) { polled_.push_back({polls, key}); }
  // Calls `watcher` with every screen shown from now on.
  void WatchFrames(std::function<void(const Screen&)> watcher) { watcher_ = std::move(watcher); }
  // Sends the frames, the polls and the break requests to `display`, which
  // must outlive this terminal.
  void DrawOn(Terminal& display) { display_ = &display; }

  int Width() const override { return kMaxColumns; }
  void Show(const Screen& screen, Refresh refresh) override;
  std::optional<Key> PollKey() override;
  // The next key of the waits; throws NoKeyLeft when there is none.
  std::optional<Key> WaitKey() override;
  bool TakeBreakRequest() override { return display_ != nullptr && display_->TakeBreakRequest(); }
  void Bell() override {}
  void ErrorTone() override {}
  void Pause(std::chrono::milliseconds /*duration*/) override {}

 private:
  struct PolledKey {
    int polls_before;  // empty polls still to give before the key
    Key key;
  };

  std::deque<Key> waited_;
  std::deque<PolledKey> polled_;
  std::function<void(const Screen&)> watcher_;
  Terminal* display_ = nullptr;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_NULL_TERMINAL_H_
