// SPDX-License-Identifier: MIT
#include "console/screen.h"

#include <algorithm>
#include <cstddef>

#include "console/key.h"
#include "console/number_text.h"
#include "errors/program_error.h"

namespace logsnip {

namespace {

constexpr int kMaxArgument = 255;       // cursor placement takes bytes only
constexpr std::size_t kLongItem = 256;  // items this long always start a row

std::size_t Index(int one_based) {
  return static_cast<std::size_t>(one_based - 1);
}

bool IsByte(int value) {
  return value >= 0 && value <= kMaxArgument;
}

// Cursor placement limits: bytes, a row of the screen and a column within
// the width.
bool PositionAllowed(int row, int column, int width) {
  return IsByte(row) && IsByte(column) && row >= 1 && row <= kScreenRows && column >= 1 &&
         column <= width;
}

}  // namespace

Screen::Screen(int width) : width_(std::clamp(width, 1, kMaxColumns)) {
  for (auto& cells : cells_) cells.fill(code::kBlank);
}

std::uint8_t Screen::Cell(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > width_) return code::kBlank;
  return cells_[Index(row)][Index(column)];
}

std::string Screen::RowText(int row) const {
  std::string text(static_cast<std::size_t>(width_), static_cast<char>(code::kBlank));
  if (row < 1 || row > kScreenRows) return text;
  const auto& cells = cells_[Index(row)];
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(cells[i]);
  return text;
}

void Screen::Clear() {
  for (auto& cells : cells_) cells.fill(code::kBlank);
  row_ = 1;
  column_ = 1;
}

void Screen::Locate(int row, int column) {
  if (!PositionAllowed(row, column, width_)) {
    Raise(ErrorNumber::kIllegalFunctionCall);
  }
  row_ = row;
  column_ = column;
}

void Screen::Locate(int row, int column, int visible) {
  if (!IsByte(visible) || !PositionAllowed(row, column, width_)) {
    Raise(ErrorNumber::kIllegalFunctionCall);
  }
  cursor_visible_ = visible != 0;
  row_ = row;
  column_ = column;
}

void Screen::Print(std::string_view text) {
  // Line-fit rule: an item that does not fit in the rest of the row starts
  // on a new row, unless the cursor already stands in column 1.
  const auto room = static_cast<std::size_t>(width_ + 1 - column_);
  if ((text.size() > room || text.size() >= kLongItem) && column_ != 1) LineEnd();
  // Text that leaves the cursor inside the row (a running record number)
  // goes into its cells straight, up to a control code, if any: before
  // one, the writing rules would do just that.
  if (static_cast<int>(text.size()) < width_ + 1 - column_) {
    std::uint8_t* const cells = &cells_[Index(row_)][Index(column_)];
    std::size_t drawn = 0;
    for (; drawn < text.size(); ++drawn) {
      const auto code = static_cast<std::uint8_t>(text[drawn]);
      if (code < code::kBlank) break;
      cells[drawn] = code;
    }
    column_ += static_cast<int>(drawn);
    text.remove_prefix(drawn);
  }
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void Screen::PrintLine(std::string_view text) {
  Print(text);
  LineEnd();
}

void Screen::PrintNumber(int value) {
  // A whole number holds no control codes: when it leaves the cursor inside
  // the row (the line-fit rule then does nothing), it is written straight
  // into its cells, with nothing read back.
  const std::size_t size = WholeNumberText::Length(value);
  if (static_cast<int>(size) < width_ + 1 - column_) {
    WholeNumberText::WriteEndingAt(value, &cells_[Index(row_)][Index(column_)] + size);
    column_ += static_cast<int>(size);
    return;
  }
  Print(WholeNumberText(value).view());
}

void Screen::PrintNumber(float value) {
  Print(NumberText(value));
}

void Screen::LineEnd() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    ScrollUp();
    row_ = kScrollRows;
  }
}

void Screen::WriteChar(std::uint8_t code) {
  if (code < code::kBlank) {
    switch (code) {
      case code::kEnter:
      case code::kLineFeed: LineEnd(); return;
      case code::kBell: ++pending_bells_; return;
      case code::kClear: Clear(); return;
      case code::kTab: WriteTab(); return;
      case code::kCursorRight:
        if (++column_ > width_) LineEnd();
        return;
      case code::kCursorLeft:
        if (column_ > 1) {
          --column_;
        } else if (row_ > 1) {
          --row_;
          column_ = width_;
        }
        return;
      default: break;  // drawn as the display's symbol for the code
    }
  }
  cells_[Index(row_)][Index(column_)] = code;
  if (++column_ > width_) LineEnd();
}

void Screen::WriteTab() {
  do {
    WriteChar(code::kBlank);
  } while ((column_ - 1) % kTabSpacing != 0);
}

void Screen::PutCell(int row, int column, std::uint8_t code) {
  if (row < 1 || row > kScreenRows || column < 1 || column > width_) return;
  cells_[Index(row)][Index(column)] = code;
}

void Screen::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, width_);
}

void Screen::ScrollUp() {
  std::move(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
  cells_[Index(kScrollRows)].fill(code::kBlank);
}

std::string Blanks(int count) {
  if (count < 0) Raise(ErrorNumber::kIllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code::kBlank));
}

}  // namespace logsnip
