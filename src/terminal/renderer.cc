// SPDX-License-Identifier: MIT
#include "terminal/renderer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "codepage/cp437.h"

namespace logsnip {

namespace {

// Unchanged cells between two changed ones in a row are sent again when
// there are at most this many: shorter than moving the cursor over them.
constexpr int kMaxGap = 3;

// The DECSCUSR styles of the two cursor shapes.
constexpr int kUnderlineStyle = 4;
constexpr int kBlockStyle = 2;

bool IsBlank(std::uint8_t byte) {
  return byte == ' ' || byte == 0;
}

// The last column of `row` up to `columns` that is not blank, 0 for none.
int LastNonBlank(const Screen& screen, int row, int columns) {
  for (int column = columns; column >= 1; --column) {
    if (!IsBlank(screen.Cell(row, column))) return column;
  }
  return 0;
}

}  // namespace

CellGlyphs Utf8CellGlyphs() {
  CellGlyphs glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    glyphs[static_cast<std::size_t>(byte)] = Cp437Glyph(static_cast<std::uint8_t>(byte));
  }
  return glyphs;
}

Renderer::Renderer(ControlSequences sequences, CellGlyphs glyphs)
    : sequences_(std::move(sequences)), glyphs_(std::move(glyphs)) {}

void Renderer::SetWindow(int rows, int columns) {
  if (rows == window_rows_ && columns == window_columns_) return;
  window_rows_ = rows;
  window_columns_ = columns;
  Invalidate();
}

Renderer::Area Renderer::VisibleArea(int screen_width) const {
  Area area;
  area.columns = screen_width;
  if (window_rows_ <= 0 || window_columns_ <= 0) return area;
  if (window_rows_ >= kScreenRows && window_columns_ >= screen_width) return area;
  area.whole = false;
  area.columns = std::min(screen_width, window_columns_);
  // The notice takes the window's last row unless the window has a row to
  // spare below the screen.
  area.rows = window_rows_ > kScreenRows ? kScreenRows : window_rows_ - 1;
  area.notice_row = area.rows + 1;
  return area;
}

std::string Renderer::Frame(const Screen& screen) {
  const Area area = VisibleArea(screen.width());
  std::string cells;
  const bool full = stale_ || !shown_ || shown_->width() != screen.width();
  if (full) {
    stale_ = false;
    cells += sequences_.attributes_off;
    cells += sequences_.clear_display;
    // Clearing puts the cursor at the top left.
    cursor_known_ = true;
    cursor_row_ = 1;
    cursor_column_ = 1;
  }
  DrawCells(screen, area, full, cells);
  if (full) {
    // The clear took any earlier notice with it.
    notice_row_ = 0;
    if (!area.whole) DrawNotice(screen, area, cells);
  }
  shown_ = screen;
  area_ = area;
  drew_ = true;

  std::string out;
  if (!cells.empty() && cursor_visible_ != false) {
    out += sequences_.hide_cursor;
    cursor_visible_ = false;
  }
  out += cells;
  PlaceCursor(screen, area, out);
  return out;
}

void Renderer::PlaceCursor(const Screen& screen, const Area& area, std::string& out) {
  const bool inside = screen.row() <= area.rows && screen.column() <= area.columns;
  const bool visible = screen.cursor_visible() && inside;
  const CursorShape shape = screen.cursor_shape();
  const bool has_style = !sequences_.set_cursor_style.empty();
  // The shape first, so that it is set by the time the cursor stands there.
  if (visible && has_style && cursor_shape_ != shape) {
    out += sequences_.CursorStyle(shape == CursorShape::kTall ? kBlockStyle : kUnderlineStyle);
    cursor_shape_ = shape;
    style_set_ = true;
    style_ever_set_ = true;
  }
  if (inside &&
      (!cursor_known_ || cursor_row_ != screen.row() || cursor_column_ != screen.column())) {
    MoveTo(screen.row(), screen.column(), out);
  }
  if (visible) {
    if (has_style) {
      if (cursor_visible_ != true) out += sequences_.show_cursor;
    } else if (cursor_visible_ != true || cursor_shape_ != shape) {
      const bool very_visible =
          shape == CursorShape::kTall && !sequences_.show_cursor_very_visible.empty();
      out += very_visible ? sequences_.show_cursor_very_visible : sequences_.show_cursor;
      cursor_shape_ = shape;
    }
  } else if (cursor_visible_ != false) {
    out += sequences_.hide_cursor;
  }
  cursor_visible_ = visible;
}

void Renderer::Invalidate() {
  stale_ = true;
  cursor_known_ = false;
  cursor_visible_.reset();
  cursor_shape_.reset();
}

std::string Renderer::Repaint() {
  if (!shown_) return std::string();
  Invalidate();
  return Frame(Screen(*shown_));
}

std::string Renderer::Leave() {
  std::string out;
  EraseNotice(out);
  if (style_set_) out += sequences_.reset_cursor_style;
  const bool very_visible = sequences_.set_cursor_style.empty() && cursor_visible_ == true &&
                            cursor_shape_ == CursorShape::kTall &&
                            !sequences_.show_cursor_very_visible.empty();
  if (drew_ && (cursor_visible_ != true || very_visible)) out += sequences_.show_cursor;
  style_set_ = false;
  drew_ = false;
  Invalidate();
  return out;
}

void Renderer::WriteFailed() {
  Invalidate();
  drew_ = true;
  style_set_ = style_set_ || style_ever_set_;
}

void Renderer::DrawCells(const Screen& screen, const Area& area, bool full, std::string& out) {
  const auto columns = static_cast<std::size_t>(area.columns);
  for (int row = 1; row <= area.rows; ++row) {
    // A row that has not changed sends nothing (most rows of most frames).
    if (!full && std::ranges::equal(shown_->RowCells(row).first(columns),
                                    screen.RowCells(row).first(columns))) {
      continue;
    }
    const int last_wanted = LastNonBlank(screen, row, area.columns);
    // Where the row's blank tail begins to differ from what is shown: from
    // there the line can be cleared to its end instead.
    int clear_from = 0;
    if (!full && !sequences_.clear_line_end.empty()) {
      for (int column = last_wanted + 1; column <= area.columns; ++column) {
        if (shown_->Cell(row, column) != screen.Cell(row, column)) {
          clear_from = column;
          break;
        }
      }
    }
    const int last_drawn = clear_from != 0 ? last_wanted : area.columns;
    for (int column = 1; column <= last_drawn; ++column) {
      const bool wanted = full ? !IsBlank(screen.Cell(row, column))
                               : shown_->Cell(row, column) != screen.Cell(row, column);
      if (!wanted) continue;
      const bool gap_is_short = cursor_known_ && cursor_row_ == row && cursor_column_ <= column &&
                                column - cursor_column_ <= kMaxGap;
      if (gap_is_short) {
        while (cursor_column_ < column) DrawCell(screen, row, cursor_column_, area, out);
      } else {
        MoveTo(row, column, out);
      }
      DrawCell(screen, row, column, area, out);
    }
    if (clear_from != 0) {
      if (!cursor_known_ || cursor_row_ != row || cursor_column_ != clear_from) {
        MoveTo(row, clear_from, out);
      }
      out += sequences_.clear_line_end;
    }
  }
}

void Renderer::DrawNotice(const Screen& screen, const Area& area, std::string& out) {
  if (area.notice_row < 1 || window_columns_ < 2) return;
  std::string notice = "logsnip needs a window of " + std::to_string(screen.width()) + " x " +
                       std::to_string(kScreenRows);
  // Never the window's last column: the terminal would wrap after it.
  notice.resize(std::min(notice.size(), static_cast<std::size_t>(window_columns_ - 1)));
  MoveTo(area.notice_row, 1, out);
  out += notice;
  cursor_column_ += static_cast<int>(notice.size());
  notice_row_ = area.notice_row;
  notice_length_ = static_cast<int>(notice.size());
}

void Renderer::EraseNotice(std::string& out) {
  if (notice_row_ == 0) return;
  MoveTo(notice_row_, 1, out);
  if (sequences_.clear_line_end.empty()) {
    out.append(static_cast<std::size_t>(notice_length_), ' ');
  } else {
    out += sequences_.clear_line_end;
  }
  // The shell goes on where the screen's cursor stands when that is drawn,
  // else at the start of the row just erased, below what is drawn.
  const bool inside = shown_ && shown_->row() <= area_.rows && shown_->column() <= area_.columns;
  if (inside) {
    MoveTo(shown_->row(), shown_->column(), out);
  } else {
    MoveTo(notice_row_, 1, out);
  }
  notice_row_ = 0;
}

void Renderer::DrawCell(const Screen& screen, int row, int column, const Area& area,
                        std::string& out) {
  out += glyphs_[screen.Cell(row, column)];
  cursor_row_ = row;
  cursor_column_ = column + 1;
  // After the last column a terminal of that width keeps the cursor there
  // with a wrap pending; a wider one moves on. Either way, place it afresh.
  if (column == area.columns) cursor_known_ = false;
}

void Renderer::MoveTo(int row, int column, std::string& out) {
  out += sequences_.CursorAddress(row, column);
  cursor_known_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
}

}  // namespace logsnip
