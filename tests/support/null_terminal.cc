// SPDX-License-Identifier: MIT
#include "support/null_terminal.h"

#include <cstdint>

namespace logsnip {

void NullTerminal::Type(std::string_view chars) {
  // The unsigned cast keeps chars of 0x80 and above from going negative where char is signed.
  for (char c : chars) Press(CharKey(static_cast<std::uint8_t>(c)));
}

void NullTerminal::Show(const Screen& screen, Refresh refresh) {
  if (watcher_) watcher_(screen);
  if (display_ != nullptr) display_->Show(screen, refresh);
}

std::optional<Key> NullTerminal::PollKey() {
  if (display_ != nullptr) return display_->PollKey();
  if (polled_.empty()) return std::nullopt;
  PolledKey& next = polled_.front();
  // A key with polls_before 2 gives nothing twice and arrives on the third poll; keys behind it
  // start counting only then.
  if (next.polls_before > 0) {
    --next.polls_before;
    return std::nullopt;
  }
  const Key key = next.key;
  polled_.pop_front();
  return key;
}

std::optional<Key> NullTerminal::WaitKey() {
  // Unlike PollKey, this ignores display_.
  if (waited_.empty()) throw NoKeyLeft{};
  const Key key = waited_.front();
  waited_.pop_front();
  return key;
}

}  // namespace logsnip
