// SPDX-License-Identifier: MIT
#include "driver/terminal/renderer.h"

#include <string_view>

#include "driver/console/cp437.h"

namespace logsnip {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kUnderlineCursor = "\x1b[4 q";
constexpr std::string_view kBlockCursor = "\x1b[2 q";
constexpr std::string_view kDefaultAttributes = "\x1b[0m";
// The whole display blanked, beyond the rows and columns the program draws
// in too, with the cursor at the top left.
constexpr std::string_view kClearDisplay = "\x1b[H\x1b[2J";

// Unchanged cells between two changed ones in a row are sent again when
// there are at most this many: shorter than moving the cursor over them.
constexpr int kMaxGap = 3;

}  // namespace

std::string Renderer::Frame(const Screen& screen) {
  std::string cells;
  if (!shown_ || shown_->width() != screen.width()) {
    shown_.reset();
    cursor_known_ = false;
    cells += kDefaultAttributes;
    cells += kClearDisplay;
  }
  DrawCells(screen, cells);
  shown_ = screen;

  std::string out;
  if (!cells.empty() && cursor_visible_ != false) {
    out += kHideCursor;
    cursor_visible_ = false;
  }
  out += cells;
  if (!cursor_known_ || cursor_row_ != screen.row() || cursor_column_ != screen.column()) {
    MoveTo(screen.row(), screen.column(), out);
  }
  if (screen.cursor_visible()) {
    if (cursor_shape_ != screen.cursor_shape()) {
      out += screen.cursor_shape() == CursorShape::kTall ? kBlockCursor : kUnderlineCursor;
      cursor_shape_ = screen.cursor_shape();
    }
    if (cursor_visible_ != true) out += kShowCursor;
  } else if (cursor_visible_ != false) {
    out += kHideCursor;
  }
  cursor_visible_ = screen.cursor_visible();
  return out;
}

void Renderer::Invalidate() {
  shown_.reset();
  cursor_known_ = false;
  cursor_visible_.reset();
  cursor_shape_.reset();
}

std::string Renderer::Repaint() {
  if (!shown_) return std::string();
  const Screen last = *shown_;
  Invalidate();
  return Frame(last);
}

void Renderer::DrawCells(const Screen& screen, std::string& out) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      if (shown_ && shown_->Cell(row, column) == screen.Cell(row, column)) continue;
      const bool gap_is_short = cursor_known_ && cursor_row_ == row && cursor_column_ <= column &&
                                column - cursor_column_ <= kMaxGap;
      if (gap_is_short) {
        while (cursor_column_ < column) DrawCell(screen, row, cursor_column_, out);
      } else {
        MoveTo(row, column, out);
      }
      DrawCell(screen, row, column, out);
    }
  }
}

void Renderer::DrawCell(const Screen& screen, int row, int column, std::string& out) {
  out += Cp437Glyph(screen.Cell(row, column));
  cursor_row_ = row;
  cursor_column_ = column + 1;
  // After the last column a terminal of that width keeps the cursor there
  // with a wrap pending; a wider one moves on. Either way, place it afresh.
  if (column == screen.width()) cursor_known_ = false;
}

void Renderer::MoveTo(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
  cursor_known_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
}

}  // namespace logsnip
