// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_LINE_ENTRY_H_
#define LOGSNIP_INTERACTIVE_LINE_ENTRY_H_

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key.h"
#include "console/screen.h"

namespace logsnip {

inline constexpr int kMaxLineLength = 255;

// The whole state of one line entry. The text is shown on the screen from
// the field start on, running on into column 1 of the next row after the
// last column.
struct LineEditState {
  std::string text;   // what has been typed, at most 255 bytes
  int cursor = 0;     // index in `text` where the next character goes
  int start_row = 1;  // the field start: the cell right after the prompt
  int start_column = 1;
  bool insert = false;  // typed characters are inserted, not overwritten
};

// What one key did to the entry.
enum class EditOutcome : std::uint8_t {
  kContinue,  // the key was taken; wait for the next
  kRefused,   // the key was refused: sound the error tone and go on
  kAccept,    // Enter: the entry is over and `text` is its result
  kBreak,     // Ctrl-C or a break request: the run ends
};

// Shows the prompt at the cursor and starts an entry right after it.
LineEditState StartLineEdit(Screen& screen, std::string_view prompt);
// Acts on one key by the key table, drawing the change on `screen` and
// leaving the screen cursor where the entry's cursor stands. On kAccept the
// entry is left with insert mode off and the line end made.
EditOutcome Apply(LineEditState& state, Key key, Screen& screen);

// A whole line entry on the console: the prompt, keys until Enter, the
// whole text as typed. Ctrl-C or a break request ends the run through
// Console::EndOnBreak and never returns.
std::string LineEntry(Console& console, std::string_view prompt);

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_LINE_ENTRY_H_
