// SPDX-License-Identifier: MIT
// Runs any key stream through the line entry on the console model and
// checks after every key:
// - the text never exceeds 255 characters and holds only codes from 32 on;
// - the cells of the field show the text, the cells after it that the text
//   once covered are blank, and no cell outside the field changes;
// - the cursor stays in the field: its index is within the text, and the
//   screen cursor stands on the cell of that index, with the shape of the
//   insert mode;
// - a refused key changes nothing; a typed character that is taken stands
//   just before the cursor; a Tab leaves the cursor on a column that is a
//   multiple of 8.
// The same keys then go through the whole entry on a console over a fake
// terminal, which must return the same text, sound one error tone per
// refused key and leave the same screen.
//
// Input: byte 0 picks the width (bit 0: 40 columns), byte 1 the prompt
// length, byte 2 the row of the prompt; then the keys: byte 0 followed by a
// scan code is a key without a character code, any other byte is the key
// of that code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key.h"
#include "console/screen.h"
#include "errors/run_end.h"
#include "interactive/line_entry.h"
#include "support/fake_terminal.h"

namespace {

using logsnip::EditOutcome;
using logsnip::Key;
using logsnip::LineEditState;
using logsnip::Screen;

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kDelete = 127;
constexpr int kTabStop = 8;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Cell {
  int row;
  int column;
};

// The cell of text index `index`, counted afresh from the field start.
Cell CellOf(const LineEditState& state, int index, int width) {
  const int offset = state.start_column - 1 + index;
  return {state.start_row + offset / width, offset % width + 1};
}

// A screen whose cells all differ from their neighbours, so that a stray
// write shows.
void FillWithPattern(Screen& screen) {
  for (int row = 1; row <= logsnip::kScreenRows; ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      screen.PutCell(row, column, static_cast<std::uint8_t>('A' + (row * 7 + column) % 26));
    }
  }
}

bool SameScreen(const Screen& a, const Screen& b) {
  if (a.row() != b.row() || a.column() != b.column()) return false;
  for (int row = 1; row <= logsnip::kScreenRows; ++row) {
    if (a.RowText(row) != b.RowText(row)) return false;
  }
  return true;
}

// Places the prompt so that the longest text fits on the screen below it.
void PlacePrompt(Screen& screen, int prompt_length, int wanted_row) {
  const int width = screen.width();
  const int cells_needed = prompt_length + logsnip::kMaxLineLength + 1;
  const int last_row = logsnip::kScreenRows - (cells_needed + width - 1) / width;
  screen.Locate(wanted_row < last_row ? wanted_row : last_row, 1);
}

std::vector<Key> KeysOf(const std::uint8_t* data, std::size_t size) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      keys.push_back(logsnip::CharKey(data[i]));
    } else if (i + 1 < size && data[i + 1] != 0) {
      keys.push_back(logsnip::ScanKey(data[++i]));
    }
  }
  return keys;
}

// Checks the entry and its field after a key that did not end it; `extent`
// is the longest the text has been.
void CheckField(const LineEditState& state, const Screen& screen, int extent) {
  const int length = static_cast<int>(state.text.size());
  Check(length <= logsnip::kMaxLineLength);
  Check(state.cursor >= 0 && state.cursor <= length);
  for (char c : state.text) Check(static_cast<std::uint8_t>(c) >= kBlank);

  const int width = screen.width();
  for (int i = 0; i < extent; ++i) {
    const Cell cell = CellOf(state, i, width);
    const std::uint8_t expected =
        i < length ? static_cast<std::uint8_t>(state.text[static_cast<std::size_t>(i)]) : kBlank;
    Check(screen.Cell(cell.row, cell.column) == expected);
  }

  const Cell cursor = CellOf(state, state.cursor, width);
  Check(screen.row() == cursor.row && screen.column() == cursor.column);
  Check(screen.cursor_shape() ==
        (state.insert ? logsnip::CursorShape::kTall : logsnip::CursorShape::kUnderline));
}

// Checks that no cell outside the `extent` cells of the field differs from
// `before_entry`.
void CheckOutsideField(const LineEditState& state, const Screen& screen, const Screen& before_entry,
                       int extent) {
  const int width = screen.width();
  const int field_start = (state.start_row - 1) * width + state.start_column - 1;
  for (int row = 1; row <= logsnip::kScreenRows; ++row) {
    for (int column = 1; column <= width; ++column) {
      const int offset = (row - 1) * width + column - 1;
      if (offset >= field_start && offset < field_start + extent) continue;
      Check(screen.Cell(row, column) == before_entry.Cell(row, column));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int width = (data[0] & 1) != 0 ? 40 : logsnip::kMaxColumns;
  const int prompt_length = data[1] % width;
  const int wanted_row = 1 + data[2] % logsnip::kScreenRows;
  const std::string prompt(static_cast<std::size_t>(prompt_length), '?');
  const std::vector<Key> keys = KeysOf(data + 3, size - 3);

  // Key by key on the screen model.
  Screen screen(width);
  FillWithPattern(screen);
  PlacePrompt(screen, prompt_length, wanted_row);
  LineEditState state = logsnip::StartLineEdit(screen, prompt);
  const Screen before_entry = screen;
  int extent = 0;
  int refused = 0;
  std::vector<Key> taken;
  EditOutcome outcome = EditOutcome::kContinue;
  Screen before_key = screen;
  for (const Key& key : keys) {
    const LineEditState before = state;
    before_key = screen;
    taken.push_back(key);
    outcome = logsnip::Apply(state, key, screen);
    if (outcome == EditOutcome::kAccept || outcome == EditOutcome::kBreak) break;
    const int length = static_cast<int>(state.text.size());
    if (length > extent) extent = length;
    CheckField(state, screen, extent);
    // The cell after the field is checked at every key, the rest of the
    // screen at the end.
    const Cell after = CellOf(state, extent, width);
    Check(screen.Cell(after.row, after.column) == before_entry.Cell(after.row, after.column));
    if (outcome == EditOutcome::kRefused) {
      ++refused;
      Check(state.text == before.text && state.cursor == before.cursor &&
            state.insert == before.insert && screen.cursor_shape() == before_key.cursor_shape());
    } else if (key.code >= kBlank && key.code != kDelete) {
      Check(state.cursor == before.cursor + 1);
      Check(static_cast<std::uint8_t>(state.text[static_cast<std::size_t>(before.cursor)]) ==
            key.code);
    } else if (key.code == kTab) {
      const int moved = state.cursor - before.cursor;
      Check(moved >= 1 && moved <= kTabStop);
      Check(CellOf(state, state.cursor, width).column % kTabStop == 0);
    }
  }
  // The rest of the screen as the last key that did not end the entry left
  // it (Enter's line end may scroll the screen).
  if (outcome == EditOutcome::kAccept || outcome == EditOutcome::kBreak) {
    CheckOutsideField(state, before_key, before_entry, extent);
  } else {
    CheckOutsideField(state, screen, before_entry, extent);
  }
  if (outcome != EditOutcome::kAccept && outcome != EditOutcome::kBreak) {
    taken.push_back(logsnip::CharKey(13));
    outcome = logsnip::Apply(state, taken.back(), screen);
    Check(outcome == EditOutcome::kAccept);
  }

  // The whole entry on a console.
  logsnip::FakeTerminal terminal(width);
  for (const Key& key : taken) terminal.Press(key);
  logsnip::Console console(terminal);
  FillWithPattern(console.screen());
  PlacePrompt(console.screen(), prompt_length, wanted_row);
  try {
    const std::string text = logsnip::LineEntry(console, prompt);
    Check(outcome == EditOutcome::kAccept);
    Check(text == state.text);
    Check(SameScreen(console.screen(), screen));
  } catch (const logsnip::ProgramEnded&) {
    Check(outcome == EditOutcome::kBreak);
  }
  Check(terminal.error_tones() == refused);
  Check(terminal.entries_left() == 0);
  return 0;
}
