// SPDX-License-Identifier: MIT
// A terminal screen emulated by libvterm: bytes in, cells and cursor out.
#ifndef LOGSNIP_TESTS_SUPPORT_EMULATED_SCREEN_H_
#define LOGSNIP_TESTS_SUPPORT_EMULATED_SCREEN_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

struct VTerm;
struct VTermScreen;

namespace logsnip::e2e {

// A 1-based screen position.
struct Position {
  int row = 1;
  int column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// Prints "(row, column)".
std::ostream& operator<<(std::ostream& out, const Position& position);

// An xterm-like screen (libvterm, UTF-8, alternate screen available) that
// records the cursor, its visibility and shape, bells, and the replies the
// terminal would send to status queries. Positions are 1-based.
class EmulatedScreen {
 public:
  // A blank screen of `rows` x `columns` with the cursor at (1, 1), visible.
  EmulatedScreen(int rows, int columns);
  ~EmulatedScreen();
  EmulatedScreen(const EmulatedScreen&) = delete;
  EmulatedScreen& operator=(const EmulatedScreen&) = delete;

  // Draws one byte of terminal output; true when that byte changed a cell,
  // the cursor or a terminal property, or rang the bell.
  bool Feed(char byte);
  // Draws `bytes` of terminal output.
  void Write(std::string_view bytes);
  // Changes the size; the content is kept where it fits.
  void Resize(int rows, int columns);
  // The bytes the terminal answered to queries since the last call.
  std::string TakeReplies();

  // Screen size.
  int Rows() const;
  int Columns() const;
  // The text of `row` as UTF-8, one character per column, trailing blanks
  // kept. Throws std::out_of_range for a row outside the screen.
  std::string Row(int row) const;
  // Row(row) without trailing blanks.
  std::string RowTrimmed(int row) const;
  // The characters of `count` cells from (row, column) on, as UTF-8. Throws
  // std::out_of_range when they do not all lie on the screen.
  std::string Text(int row, int column, int count) const;
  // The character in one cell as UTF-8; a blank for an empty cell, empty for
  // the second half of a double-width character. Throws std::out_of_range for
  // a position outside the screen.
  std::string Cell(int row, int column) const;
  // Whether `text` (UTF-8, one cell per character) stands at (row, column);
  // false when it would not fit on the screen.
  bool TextAt(int row, int column, std::string_view text) const;
  // First and last columns of `row` holding a non-blank character; nullopt
  // for a blank row.
  std::optional<std::pair<int, int>> NonBlankExtent(int row) const;
  // Whether every cell is blank.
  bool Blank() const;

  // The cursor position.
  Position Cursor() const;
  // Whether the cursor is shown (DECTCEM).
  bool CursorVisible() const;
  // VTERM_PROP_CURSORSHAPE_BLOCK (1), _UNDERLINE (2) or _BAR_LEFT (3).
  int CursorShape() const;
  // Number of bells so far.
  int BellCount() const;
  // Whether the alternate screen was ever switched on.
  bool AltScreenUsed() const;
  // The cursor and every row under a column ruler, for failure messages.
  std::string Dump() const;

 private:
  friend struct VtermCallbacks;

  void CheckPosition(int row, int column) const;

  int rows_;
  int columns_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string replies_;
  bool changed_ = false;
  Position cursor_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  int bell_count_ = 0;
  bool alt_screen_used_ = false;
};

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_SUPPORT_EMULATED_SCREEN_H_
