// SPDX-License-Identifier: MIT
#include "interactive/console_progress.h"

#include <optional>

namespace logsnip {

// Draws the search and copy progress at fixed cells of the console's screen. A started call prints
// a heading and the matching read call then rewrites the number behind it, so the heading texts
// and the number columns must be changed together.
void ConsoleProgress::SearchStarted() {
  Screen& screen = console_.screen();
  screen.Clear();
  screen.Locate(10, 10, 0);
  screen.PrintLine("Searching for date. Reading record number");
}

void ConsoleProgress::SearchRead(std::int64_t number) {
  Screen& screen = console_.screen();
  // The heading fills columns 10 to 50 (41 characters), so the number goes in at 51.
  screen.Locate(10, 51, 0);
  // The interactive form reads 32767 records at most.
  screen.PrintNumber(static_cast<int>(number));
}

bool ConsoleProgress::StopRequested() {
  std::optional<Key> key = console_.PollKey();
  // With no key waiting the optional is empty and the answer is false.
  return key && *key == kBreakKey;
}

void ConsoleProgress::SearchFoundNothing() {
  Screen& screen = console_.screen();
  screen.Clear();
  console_.Bell();
  screen.Locate(10, 10, 0);
  screen.PrintLine("DATE NOT FOUND");
}

void ConsoleProgress::CopyStarted(Copy copy) {
  Screen& screen = console_.screen();
  if (copy == Copy::kSaved) {
    screen.Locate(12, 10, 0);
    screen.PrintLine("Writing saved CALLERS file. Record number");
  } else {
    screen.Locate(14, 10, 0);
    screen.PrintLine("Writing new CALLERS file. Record number");
  }
}

void ConsoleProgress::CopyRead(Copy copy, std::int64_t next_output_number) {
  Screen& screen = console_.screen();
  if (copy == Copy::kSaved) {
    screen.Locate(12, 51, 0);
  } else {
    // This heading is two characters shorter than the saved one (39, columns 10 to 48), hence 49.
    screen.Locate(14, 49, 0);
  }
  screen.PrintNumber(static_cast<int>(next_output_number));
}

}  // namespace logsnip
