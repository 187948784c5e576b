// SPDX-License-Identifier: MIT
#include "console/console.h"

#include "errors/run_end.h"

namespace logsnip {

// Draws into an in-memory screen and copies it to the terminal before waiting for a key, sounding
// a tone or pausing, so the user sees current output first. A break comes back as a key from the
// reading methods, but ends the run from Bell.
Console::Console(Terminal& terminal) : terminal_(terminal), screen_(terminal.Width()) {}

Key Console::ReadKey() {
  SoundPendingBells();
  terminal_.Show(screen_, Refresh::kNow);
  if (terminal_.TakeBreakRequest()) return kBreakKey;
  std::optional<Key> key = terminal_.WaitKey();
  if (!key) {
    // An empty result counts as a break; taking the request here keeps the next call from
    // reporting it again.
    terminal_.TakeBreakRequest();
    return kBreakKey;
  }
  if (key->code == 0) return Key{0, 0};
  return *key;
}

Key Console::WaitEditKey() {
  SoundPendingBells();
  std::optional<Key> key;
  if (terminal_.TakeBreakRequest()) return kBreakKey;
  // Keys that came in one burst (a paste) are taken without a frame
  // between them: the display catches up once no key is waiting.
  key = terminal_.TakeTypedAhead();
  if (key) return *key;
  screen_.SetCursorVisible(true);
  terminal_.Show(screen_, Refresh::kNow);
  // With a break pending, key stays empty and takes the same path as an interrupted wait, so the
  // cursor is still hidden below.
  if (!terminal_.TakeBreakRequest()) key = terminal_.WaitKey();
  if (!key) {
    terminal_.TakeBreakRequest();
    key = kBreakKey;
  }
  screen_.SetCursorVisible(false);
  return *key;
}

void Console::Bell() {
  if (terminal_.TakeBreakRequest()) EndOnBreak();
  terminal_.Show(screen_, Refresh::kNow);
  terminal_.Bell();
}

void Console::ErrorTone() {
  terminal_.Show(screen_, Refresh::kNow);
  terminal_.ErrorTone();
}

// Never returns: the exception unwinds to whoever handles ProgramEnded.
void Console::EndOnBreak() {
  screen_.LineEnd();
  screen_.Print("*Break*");
  throw ProgramEnded{};
}

void Console::Pause(std::chrono::milliseconds duration) {
  SoundPendingBells();
  terminal_.Show(screen_, Refresh::kNow);
  terminal_.Pause(duration);
}

void Console::Present() {
  SoundPendingBells();
  terminal_.Show(screen_, Refresh::kNow);
}

}  // namespace logsnip
