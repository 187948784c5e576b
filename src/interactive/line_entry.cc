// SPDX-License-Identifier: MIT
#include "interactive/line_entry.h"

#include <cstddef>
#include <cstdint>

namespace logsnip {
namespace {

struct CellPosition {
  int row;
  int column;
};

int Length(const LineEditState& state) {
  return static_cast<int>(state.text.size());
}

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The screen cell of text index `index`: the field start advanced by
// `index` cells, running on into column 1 of the next row.
CellPosition PositionOf(const LineEditState& state, int index, const Screen& screen) {
  const int offset = state.start_column - 1 + index;
  return {state.start_row + offset / screen.width(), offset % screen.width() + 1};
}

void PutAt(const LineEditState& state, int index, std::uint8_t code, Screen& screen) {
  const CellPosition cell = PositionOf(state, index, screen);
  screen.PutCell(cell.row, cell.column, code);
}

// Draws the text from `from` to its end, then blanks `blanked` cells after it.
void RedrawFrom(const LineEditState& state, int from, int blanked, Screen& screen) {
  for (int i = from; i < Length(state); ++i) {
    PutAt(state, i, static_cast<std::uint8_t>(state.text[At(i)]), screen);
  }
  for (int i = 0; i < blanked; ++i) PutAt(state, Length(state) + i, code::kBlank, screen);
}

void PlaceCursor(const LineEditState& state, Screen& screen) {
  const CellPosition cell = PositionOf(state, state.cursor, screen);
  screen.MoveCursor(cell.row, cell.column);
}

void SetInsert(LineEditState& state, bool insert, Screen& screen) {
  state.insert = insert;
  screen.SetCursorShape(insert ? CursorShape::kTall : CursorShape::kUnderline);
}

EditOutcome Refuse() {
  return EditOutcome::kRefused;
}

EditOutcome Accept(LineEditState& state, Screen& screen) {
  SetInsert(state, false, screen);
  PlaceCursor(state, screen);
  screen.LineEnd();
  return EditOutcome::kAccept;
}

// A character typed over the text, or after its end.
EditOutcome OverwriteChar(LineEditState& state, std::uint8_t code, Screen& screen) {
  if (state.cursor >= kMaxLineLength) return Refuse();
  const char typed = static_cast<char>(code);
  if (state.cursor == Length(state)) {
    state.text.push_back(typed);
  } else {
    state.text[At(state.cursor)] = typed;
  }
  PutAt(state, state.cursor, code, screen);
  ++state.cursor;
  return EditOutcome::kContinue;
}

// A character put in at the cursor inside the text; the rest moves right.
EditOutcome InsertChar(LineEditState& state, std::uint8_t code, Screen& screen) {
  if (Length(state) >= kMaxLineLength) return Refuse();
  state.text.insert(At(state.cursor), 1, static_cast<char>(code));
  RedrawFrom(state, state.cursor, 0, screen);
  ++state.cursor;
  return EditOutcome::kContinue;
}

EditOutcome TypeChar(LineEditState& state, std::uint8_t code, Screen& screen) {
  if (state.insert && state.cursor < Length(state)) return InsertChar(state, code, screen);
  return OverwriteChar(state, code, screen);
}

// Removes the character at `index`; the rest moves left and the old last
// cell is blanked.
void DeleteAt(LineEditState& state, int index, Screen& screen) {
  state.text.erase(At(index), 1);
  RedrawFrom(state, index, 1, screen);
}

EditOutcome Backspace(LineEditState& state, Screen& screen) {
  if (state.cursor == 0) return EditOutcome::kContinue;
  --state.cursor;
  DeleteAt(state, state.cursor, screen);
  return EditOutcome::kContinue;
}

EditOutcome DeleteUnderCursor(LineEditState& state, Screen& screen) {
  if (state.cursor < Length(state)) DeleteAt(state, state.cursor, screen);
  return EditOutcome::kContinue;
}

EditOutcome Escape(LineEditState& state, Screen& screen) {
  const int old_length = Length(state);
  state.text.clear();
  state.cursor = 0;
  RedrawFrom(state, 0, old_length, screen);
  SetInsert(state, false, screen);
  return EditOutcome::kContinue;
}

EditOutcome MoveLeft(LineEditState& state, Screen& screen) {
  if (state.cursor > 0) --state.cursor;
  SetInsert(state, false, screen);
  return EditOutcome::kContinue;
}

EditOutcome MoveRight(LineEditState& state, Screen& screen) {
  if (state.cursor < Length(state)) ++state.cursor;
  SetInsert(state, false, screen);
  return EditOutcome::kContinue;
}

EditOutcome MoveToEnd(LineEditState& state, Screen& screen) {
  state.cursor = Length(state);
  SetInsert(state, false, screen);
  return EditOutcome::kContinue;
}

EditOutcome CutToEnd(LineEditState& state, Screen& screen) {
  const int cut = Length(state) - state.cursor;
  state.text.resize(At(state.cursor));
  RedrawFrom(state, state.cursor, cut, screen);
  SetInsert(state, false, screen);
  return EditOutcome::kContinue;
}

EditOutcome ToggleInsert(LineEditState& state, Screen& screen) {
  SetInsert(state, !state.insert, screen);
  return EditOutcome::kContinue;
}

// Blanks that bring the cursor onto the next screen column whose number
// is a multiple of the tab spacing (1 to 8 of them), each typed as a blank.
EditOutcome Tab(LineEditState& state, Screen& screen) {
  const int column = PositionOf(state, state.cursor, screen).column;
  const int blanks = kTabSpacing - column % kTabSpacing;
  if (Length(state) + blanks >= kMaxLineLength) return Refuse();
  for (int i = 0; i < blanks; ++i) TypeChar(state, code::kBlank, screen);
  return EditOutcome::kContinue;
}

// Keys without a character code, known by their scan code.
EditOutcome ApplyScanKey(LineEditState& state, std::uint8_t scan_code, Screen& screen) {
  switch (scan_code) {
    case scan::kLeft: return MoveLeft(state, screen);
    case scan::kRight: return MoveRight(state, screen);
    case scan::kEnd: return MoveToEnd(state, screen);
    case scan::kCtrlEnd: return CutToEnd(state, screen);
    case scan::kInsert: return ToggleInsert(state, screen);
    case scan::kDelete: return DeleteUnderCursor(state, screen);
    default: return Refuse();  // Home, arrows up and down, function keys...
  }
}

EditOutcome Dispatch(LineEditState& state, Key key, Screen& screen) {
  if (key.code == 0) return ApplyScanKey(state, key.scan, screen);
  switch (key.code) {
    case code::kEnter: return Accept(state, screen);
    case code::kCtrlC: return EditOutcome::kBreak;
    case code::kBackspace: return Backspace(state, screen);
    case code::kDelete: return DeleteUnderCursor(state, screen);
    case code::kEscape: return Escape(state, screen);
    case code::kCursorLeft: return MoveLeft(state, screen);
    case code::kCursorRight: return MoveRight(state, screen);
    case code::kCtrlN: return MoveToEnd(state, screen);
    case code::kCtrlE: return CutToEnd(state, screen);
    case code::kCtrlR: return ToggleInsert(state, screen);
    case code::kTab: return Tab(state, screen);
    default: break;
  }
  // Every other control code is refused: the texts only ever hold codes
  // of 32 and more.
  if (key.code < code::kBlank) return Refuse();
  return TypeChar(state, key.code, screen);
}

}  // namespace

LineEditState StartLineEdit(Screen& screen, std::string_view prompt) {
  for (char c : prompt) screen.WriteChar(static_cast<std::uint8_t>(c));
  LineEditState state;
  state.start_row = screen.row();
  state.start_column = screen.column();
  SetInsert(state, false, screen);
  return state;
}

EditOutcome Apply(LineEditState& state, Key key, Screen& screen) {
  const EditOutcome outcome = Dispatch(state, key, screen);
  // Enter has made the line end already; every other key leaves the screen
  // cursor where the entry's cursor stands.
  if (outcome != EditOutcome::kAccept) PlaceCursor(state, screen);
  return outcome;
}

std::string LineEntry(Console& console, std::string_view prompt) {
  LineEditState state = StartLineEdit(console.screen(), prompt);
  for (;;) {
    const Key key = console.WaitEditKey();
    switch (Apply(state, key, console.screen())) {
      case EditOutcome::kContinue: break;
      case EditOutcome::kRefused: console.ErrorTone(); break;
      case EditOutcome::kBreak: console.EndOnBreak();
      case EditOutcome::kAccept: return state.text;
    }
  }
}

}  // namespace logsnip
