// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_CONSOLE_SCREEN_H_
#define LOGSNIP_CONSOLE_SCREEN_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace logsnip {

inline constexpr int kScreenRows = 25;
inline constexpr int kScrollRows = 24;  // rows 1 to 24 scroll, row 25 never
inline constexpr int kMaxColumns = 80;
// Columns from one tab stop to the next: the screen's tab character stops
// at columns 1, 9, 17, ..., the line entry's Tab at 8, 16, 24, ...
inline constexpr int kTabSpacing = 8;

// Shape of the cursor mark while it is visible.
enum class CursorShape : std::uint8_t { kUnderline, kTall };

// The 25-row text screen as pure data: character cells (bytes 0 to 255),
// the cursor and the rules by which text is written, lines end and rows
// scroll. Rows and columns are 1-based. Nothing here does I/O.
class Screen {
 public:
  // A cleared screen of `width` columns (80, or 40 on a narrow display),
  // cursor hidden at row 1, column 1. Row 25 carries no key line.
  explicit Screen(int width = kMaxColumns);

  // Columns of the screen: 80, or 40 on a narrow display.
  int width() const { return width_; }
  // The cursor: where the next character goes, 1-based.
  int row() const { return row_; }
  int column() const { return column_; }
  // Whether the cursor mark is drawn, and its shape when it is.
  bool cursor_visible() const { return cursor_visible_; }
  CursorShape cursor_shape() const { return cursor_shape_; }

  // The byte in a cell; blank cells hold 32. Out-of-range cells read as 32.
  std::uint8_t Cell(int row, int column) const;
  // The `width()` bytes of one row.
  std::string RowText(int row) const;
  // The same bytes in place, without a copy; row 1 to 25.
  std::span<const std::uint8_t> RowCells(int row) const {
    return std::span(cells_[static_cast<std::size_t>(row - 1)])
        .first(static_cast<std::size_t>(width_));
  }

  // All rows blank, cursor to row 1, column 1; visibility unchanged.
  void Clear();
  // Cursor placement. Raises kIllegalFunctionCall (5) unless every argument
  // is from 0 to 255, the row is 1..25 and the column is 1..width; nothing changes on failure. With
  // `visible`, 0 hides the cursor and any other value shows it.
  void Locate(int row, int column);
  void Locate(int row, int column, int visible);

  // Show text: the line-fit rule, then each byte by the writing rules.
  void Print(std::string_view text);
  // Show text with line end.
  void PrintLine(std::string_view text);
  // Show number: the number text of a whole number or a single-precision
  // real, under the line-fit rule.
  void PrintNumber(int value);
  void PrintNumber(float value);
  // Line end: column 1 of the next row; on rows 24 and 25 rows 1 to 24 scroll.
  void LineEnd();
  // Writes one byte at the cursor by the writing rules (wrap after the last
  // column, control codes 7, 9, 10, 12, 13, 28, 29; other codes are drawn).
  void WriteChar(std::uint8_t code);

  // Direct cell access for the line entry, which keeps its own positions:
  // puts a byte in a cell without moving the cursor (ignored off screen).
  void PutCell(int row, int column, std::uint8_t code);
  // Moves the cursor without checks beyond clamping to the screen.
  void MoveCursor(int row, int column);
  // Shows or hides the cursor mark, and sets its shape.
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }

  // Bells asked for by writing code 7, taken (and reset) by the console.
  int TakeBells() { return std::exchange(pending_bells_, 0); }

 private:
  void ScrollUp();
  // Blanks until the cursor stands in column 1, 9, 17, ... (at least one).
  void WriteTab();

  int width_;
  int row_ = 1;
  int column_ = 1;
  bool cursor_visible_ = false;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  int pending_bells_ = 0;
  std::array<std::array<std::uint8_t, kMaxColumns>, kScreenRows> cells_;
};

// A text of `count` blanks; a negative count raises kIllegalFunctionCall.
std::string Blanks(int count);

}  // namespace logsnip

#endif  // LOGSNIP_CONSOLE_SCREEN_H_
