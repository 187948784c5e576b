// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_FAKE_TERMINAL_H_
#define LOGSNIP_TESTS_SUPPORT_FAKE_TERMINAL_H_

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace logsnip {

// Thrown by FakeTerminal::WaitKey when the key script has run out, so that a
// test whose program waits for more keys than it was given fails at once
// instead of hanging.
class ScriptExhausted : public std::logic_error {
 public:
  ScriptExhausted() : std::logic_error("FakeTerminal: WaitKey with no keys left in the script") {}
};

// A Terminal for tests of the program over the console: keys come from a
// script, tones and pauses are counted, and the last frame shown is kept.
// Nothing sleeps and nothing reads a real terminal.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(int width = kMaxColumns) : width_(width), last_screen_(width) {}

  // Adds one char key per byte of `chars` to the end of the script.
  void Type(std::string_view chars);
  // Adds one key (a char key or a scan key) to the end of the script.
  void Press(Key key);
  // Adds a break request: it becomes pending once every key scripted
  // before it has been taken.
  void Break();
  // Adds a key that PollKey delivers only after returning "no key" `polls`
  // more times once the key is next in the script; WaitKey delivers it at
  // once (waiting lets the time pass).
  void PressAfterPolls(int polls, Key key);
  // Adds a break request that becomes pending after `polls` empty polls,
  // counted as for PressAfterPolls; a WaitKey reaching it makes it pending.
  void BreakAfterPolls(int polls);

  int Width() const override { return width_; }
  // Hands `screen` to the frame watcher, keeps a copy and counts the frame
  // by its kind.
  void Show(const Screen& screen, Refresh refresh) override;
  // The next scripted key, or nullopt when the script is empty or the next
  // entry still waits for polls.
  std::optional<Key> PollKey() override;
  // The next scripted key; nullopt when a break request is pending or is
  // next in the script. Throws ScriptExhausted when nothing is left.
  std::optional<Key> WaitKey() override;
  bool TakeBreakRequest() override;
  void Bell() override { ++bells_; }
  void ErrorTone() override { ++error_tones_; }
  // Records the duration; returns at once.
  void Pause(std::chrono::milliseconds duration) override { pauses_.push_back(duration); }

  // Calls `watcher` with every screen shown from now on; an empty function
  // stops the watching.
  void WatchFrames(std::function<void(const Screen&)> watcher) { watcher_ = std::move(watcher); }
  // The last screen shown (a blank screen before the first Show).
  const Screen& last_screen() const { return last_screen_; }
  // Frames shown with the given refresh kind.
  int frames(Refresh refresh) const;
  int bells() const { return bells_; }
  int error_tones() const { return error_tones_; }
  int polls() const { return polls_; }
  const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }
  // Script entries (keys and break requests) not yet reached.
  std::size_t entries_left() const { return script_.size(); }
  bool break_pending() const { return break_pending_; }

 private:
  struct Entry {
    bool is_break = false;
    Key key;
    int polls_before = 0;  // empty polls still to return before this entry
  };

  // Makes every break request at the head of the script pending.
  void ReachBreaks();

  int width_;
  std::deque<Entry> script_;
  bool break_pending_ = false;
  std::function<void(const Screen&)> watcher_;
  Screen last_screen_;
  int frames_now_ = 0;
  int frames_when_due_ = 0;
  int bells_ = 0;
  int error_tones_ = 0;
  int polls_ = 0;
  std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_FAKE_TERMINAL_H_
