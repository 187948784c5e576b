// SPDX-License-Identifier: MIT
// Draws any sequence of screen changes through the renderer into an
// emulated terminal (libvterm) and checks after every frame that the
// terminal shows exactly the screen: every cell of the 25 rows as the glyph
// of its byte, blanks beside them on a larger terminal, the cursor at the
// screen's cursor, shown only when the screen says visible and then with
// its shape.
//
// Input: byte 0 picks the screen width (40 or 80) and the terminal size
// (as large or larger); then operations, each a byte and its arguments:
// put a cell, write a character, place the cursor, show or hide the cursor
// and set its shape, clear, show a text, draw a frame, draw a frame after
// forgetting what the terminal shows, or repaint.
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codepage/cp437.h"
#include "console/screen.h"
#include "terminal/renderer.h"
#include "terminal/terminfo.h"

namespace {

using logsnip::Screen;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The one code point of a glyph's UTF-8.
char32_t CodePointOf(std::string_view utf8) {
  const auto lead = static_cast<std::uint8_t>(utf8[0]);
  if (lead < 0x80) return lead;
  int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code_point = lead & (0x3Fu >> continuation);
  for (int i = 1; i <= continuation; ++i) {
    code_point =
        (code_point << 6) | (static_cast<std::uint8_t>(utf8[static_cast<std::size_t>(i)]) & 0x3Fu);
  }
  return code_point;
}

// A terminal emulated by libvterm, with the cursor's visibility and shape.
class Terminal {
 public:
  Terminal(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Terminal::SetTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Write(const std::string& bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  }
  // The code point in a 1-based cell; a blank for an empty cell.
  char32_t Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
  }
  int CursorRow() const { return Cursor().row + 1; }
  int CursorColumn() const { return Cursor().col + 1; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }

 private:
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* terminal = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) terminal->cursor_shape_ = value->number;
    return 1;
  }

  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

void CheckShows(const Terminal& terminal, const Screen& screen) {
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const bool drawn = row <= logsnip::kScreenRows && column <= screen.width();
      const char32_t expected =
          drawn ? CodePointOf(logsnip::Cp437Glyph(screen.Cell(row, column))) : U' ';
      Check(terminal.Cell(row, column) == expected);
    }
  }
  Check(terminal.CursorRow() == screen.row() && terminal.CursorColumn() == screen.column());
  Check(terminal.cursor_visible() == screen.cursor_visible());
  if (screen.cursor_visible()) {
    Check(terminal.cursor_shape() == (screen.cursor_shape() == logsnip::CursorShape::kTall
                                          ? VTERM_PROP_CURSORSHAPE_BLOCK
                                          : VTERM_PROP_CURSORSHAPE_UNDERLINE));
  }
}

// Reads the operation bytes, 0 once they run out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Bytes bytes(data, size);
  const std::uint8_t sizes = bytes.Next();
  const int width = (sizes & 1) != 0 ? 40 : logsnip::kMaxColumns;
  const int columns = width + ((sizes >> 1) & 3) * 7;
  const int rows = logsnip::kScreenRows + ((sizes >> 3) & 1) * 5;

  Screen screen(width);
  Terminal terminal(rows, columns);
  static const logsnip::ControlSequences kSequences =
      logsnip::ReadControlSequences("xterm-256color");
  logsnip::Renderer renderer(kSequences);
  terminal.Write(renderer.Frame(screen));
  CheckShows(terminal, screen);
  while (!bytes.empty()) {
    switch (bytes.Next() % 10) {
      case 0: {
        const int row = 1 + bytes.Next() % logsnip::kScreenRows;
        const int column = 1 + bytes.Next() % width;
        screen.PutCell(row, column, bytes.Next());
        break;
      }
      case 1: screen.WriteChar(bytes.Next()); break;
      case 2: {
        const int row = 1 + bytes.Next() % logsnip::kScreenRows;
        screen.Locate(row, 1 + bytes.Next() % width);
        break;
      }
      case 3: {
        const std::uint8_t cursor = bytes.Next();
        screen.SetCursorVisible((cursor & 1) != 0);
        screen.SetCursorShape((cursor & 2) != 0 ? logsnip::CursorShape::kTall
                                                : logsnip::CursorShape::kUnderline);
        break;
      }
      case 4: screen.Clear(); break;
      case 5: {
        std::string text(bytes.Next() % 100, ' ');
        for (char& c : text) c = static_cast<char>(bytes.Next());
        screen.Print(text);
        break;
      }
      case 6:
      case 7:
        terminal.Write(renderer.Frame(screen));
        CheckShows(terminal, screen);
        break;
      case 8:
        renderer.Invalidate();
        terminal.Write(renderer.Frame(screen));
        CheckShows(terminal, screen);
        break;
      default: {
        // A repaint of the last frame, then the current screen.
        terminal.Write(renderer.Repaint());
        terminal.Write(renderer.Frame(screen));
        CheckShows(terminal, screen);
        break;
      }
    }
    static_cast<void>(screen.TakeBells());
  }
  terminal.Write(renderer.Frame(screen));
  CheckShows(terminal, screen);
  return 0;
}
