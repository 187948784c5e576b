// SPDX-License-Identifier: MIT
#include "support/fake_terminal.h"

namespace logsnip {

void FakeTerminal::Type(std::string_view chars) {
  // The cast keeps bytes from 0x80 up in the range 128 to 255 where char is signed.
  for (char c : chars) Press(CharKey(static_cast<std::uint8_t>(c)));
}

void FakeTerminal::Press(Key key) {
  script_.push_back(Entry{false, key, 0});
}

void FakeTerminal::Break() {
  script_.push_back(Entry{true, Key{}, 0});
}

void FakeTerminal::PressAfterPolls(int polls, Key key) {
  script_.push_back(Entry{false, key, polls});
}

void FakeTerminal::BreakAfterPolls(int polls) {
  script_.push_back(Entry{true, Key{}, polls});
}

void FakeTerminal::Show(const Screen& screen, Refresh refresh) {
  // Runs before the copy is replaced, so a watcher can still compare with the previous frame in
  // last_screen().
  if (watcher_) watcher_(screen);
  last_screen_ = screen;
  if (refresh == Refresh::kNow) {
    ++frames_now_;
  } else {
    ++frames_when_due_;
  }
}

std::optional<Key> FakeTerminal::PollKey() {
  ++polls_;
  ReachBreaks();
  if (script_.empty()) return std::nullopt;
  Entry& next = script_.front();
  // A break still at the head after ReachBreaks has polls left and returns here, so only keys get
  // past this test. With polls_before 2, two polls come back empty and the third delivers the key.
  if (next.polls_before > 0) {
    --next.polls_before;
    return std::nullopt;
  }
  const Key key = next.key;
  script_.pop_front();
  return key;
}

std::optional<Key> FakeTerminal::WaitKey() {
  ReachBreaks();
  // The request stays pending until TakeBreakRequest clears it, so repeated waits return nullopt
  // and take no keys.
  if (break_pending_) return std::nullopt;
  if (script_.empty()) throw ScriptExhausted();
  const Entry next = script_.front();
  script_.pop_front();
  if (next.is_break) {
    break_pending_ = true;
    return std::nullopt;
  }
  return next.key;
}

bool FakeTerminal::TakeBreakRequest() {
  ReachBreaks();
  const bool pending = break_pending_;
  break_pending_ = false;
  return pending;
}

int FakeTerminal::frames(Refresh refresh) const {
  return refresh == Refresh::kNow ? frames_now_ : frames_when_due_;
}

// Adjacent break requests merge into one pending flag.
void FakeTerminal::ReachBreaks() {
  while (!script_.empty() && script_.front().is_break && script_.front().polls_before == 0) {
    script_.pop_front();
    break_pending_ = true;
  }
}

}  // namespace logsnip
