// SPDX-License-Identifier: MIT
#include "support/emulated_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace logsnip::e2e {
namespace {

// The code point of a cell that continues a double-width character.
constexpr uint32_t kContinuationCell = 0xFFFFFFFF;

// Encodes one code point in one to four UTF-8 bytes: a lead byte that gives the length, then six
// bits per continuation byte. U+20AC takes the three-byte branch and becomes E2 82 AC. Values
// above 0x10FFFF are not rejected, so Cell filters the continuation marker out first.
void AppendUtf8(uint32_t code_point, std::string& out) {
  auto byte = [&](uint32_t value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    byte(0xE0 | (code_point >> 12));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | (code_point >> 18));
    byte(0x80 | ((code_point >> 12) & 0x3F));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

// Number of characters in UTF-8 `text`: the bytes that do not continue one.
int CharacterCount(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

}  // namespace

// libvterm's callbacks, recording what tests ask about.
struct VtermCallbacks {
  // `user` is the `this` that the constructor registers with both libvterm interfaces. The screen
  // cannot be copied, so the pointer stays good as long as the terminal lives.
  static EmulatedScreen& Screen(void* user) { return *static_cast<EmulatedScreen*>(user); }

  static int Damage(VTermRect, void* user) {
    Screen(user).changed_ = true;
    return 1;
  }
  // libvterm counts rows and columns from 0 and Position from 1, so its (0, 0) is stored as (1,
  // 1).
  static int MoveCursor(VTermPos position, VTermPos, int, void* user) {
    EmulatedScreen& screen = Screen(user);
    screen.cursor_ = Position{position.row + 1, position.col + 1};
    screen.changed_ = true;
    return 1;
  }
  static int SetTermProp(VTermProp property, VTermValue* value, void* user) {
    EmulatedScreen& screen = Screen(user);
    switch (property) {
      case VTERM_PROP_CURSORVISIBLE: screen.cursor_visible_ = value->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE: screen.cursor_shape_ = value->number; break;
      case VTERM_PROP_ALTSCREEN:
        // Latched: leaving the alternate screen does not clear it, so a test can still ask after
        // the program has ended.
        if (value->boolean != 0) screen.alt_screen_used_ = true;
        break;
      default: break;
    }
    screen.changed_ = true;
    return 1;
  }
  static int Bell(void* user) {
    EmulatedScreen& screen = Screen(user);
    ++screen.bell_count_;
    screen.changed_ = true;
    return 1;
  }
  // The size is recorded by EmulatedScreen::Resize itself, so this only reports the event as
  // handled.
  static int Resize(int, int, void*) { return 1; }
  static void Output(const char* bytes, size_t length, void* user) {
    // Appends, because one reply may arrive in several pieces and several replies may gather
    // before TakeReplies.
    Screen(user).replies_.append(bytes, length);
  }
};

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(" << position.row << ", " << position.column << ")";
}

EmulatedScreen::EmulatedScreen(int rows, int columns)
    : rows_(rows), columns_(columns), vterm_(vterm_new(rows, columns)) {
  // A throw here skips the destructor, which is right as there is nothing to free yet.
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &VtermCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm keeps the pointer to this table rather than a copy, hence static. With no moverect
  // handler, scrolled areas are reported through Damage, so they count as changes too.
  static const VTermScreenCallbacks kCallbacks = {
      .damage = &VtermCallbacks::Damage,
      .moverect = nullptr,
      .movecursor = &VtermCallbacks::MoveCursor,
      .settermprop = &VtermCallbacks::SetTermProp,
      .bell = &VtermCallbacks::Bell,
      .resize = &VtermCallbacks::Resize,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // Without this libvterm has no second buffer and refuses the switch, and AltScreenUsed would
  // stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  // Sets up the cells before first use. It comes after the callbacks are registered, so the state
  // it reports reaches the fields here.
  vterm_screen_reset(screen_, 1);
}

EmulatedScreen::~EmulatedScreen() {
  // Also frees the screen layer behind screen_, which belongs to the terminal.
  vterm_free(vterm_);
}

bool EmulatedScreen::Feed(char byte) {
  // The callbacks run inside vterm_input_write, so clearing the flag just before leaves it telling
  // about this byte alone, whatever an earlier Write or Resize set.
  changed_ = false;
  vterm_input_write(vterm_, &byte, 1);
  return changed_;
}

void EmulatedScreen::Write(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void EmulatedScreen::Resize(int rows, int columns) {
  vterm_set_size(vterm_, rows, columns);
  // These copies are the bounds that CheckPosition and the row loops use, so they must follow
  // libvterm's size.
  rows_ = rows;
  columns_ = columns;
}

std::string EmulatedScreen::TakeReplies() {
  return std::exchange(replies_, std::string());
}

int EmulatedScreen::Rows() const {
  return rows_;
}

int EmulatedScreen::Columns() const {
  return columns_;
}

std::string EmulatedScreen::Row(int row) const {
  return Text(row, 1, columns_);
}

std::string EmulatedScreen::RowTrimmed(int row) const {
  std::string text = Row(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Bounds are checked cell by cell in Cell, so a count of 0 gives an empty string without a check.
// `count` is in cells: a double-width character uses two of them but adds its text once.
std::string EmulatedScreen::Text(int row, int column, int count) const {
  std::string text;
  for (int offset = 0; offset < count; ++offset) text += Cell(row, column + offset);
  return text;
}

std::string EmulatedScreen::Cell(int row, int column) const {
  CheckPosition(row, column);
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{.row = row - 1, .col = column - 1}, &cell);
  if (cell.chars[0] == 0) return " ";
  if (cell.chars[0] == kContinuationCell) return "";
  std::string text;
  // A cell holds a base character and its combining marks, ended by 0 unless the array is full. An
  // "e" with U+0301 gives the bytes 65 CC 81.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(cell.chars[i], text);
  }
  return text;
}

bool EmulatedScreen::TextAt(int row, int column, std::string_view text) const {
  int count = CharacterCount(text);
  // Tested before Text, which would throw. On 80 columns a five-character text fits at column 76
  // (76 + 5 - 1 = 80) but not at 77.
  if (row < 1 || row > rows_ || column < 1 || column + count - 1 > columns_) return false;
  return Text(row, column, count) == text;
}

std::optional<std::pair<int, int>> EmulatedScreen::NonBlankExtent(int row) const {
  std::optional<std::pair<int, int>> extent;
  for (int column = 1; column <= columns_; ++column) {
    // The second half of a double-width character is "", not " ", so it counts towards the extent.
    if (Cell(row, column) == " ") continue;
    if (!extent) extent.emplace(column, column);
    extent->second = column;
  }
  return extent;
}

bool EmulatedScreen::Blank() const {
  for (int row = 1; row <= rows_; ++row) {
    if (NonBlankExtent(row)) return false;
  }
  return true;
}

Position EmulatedScreen::Cursor() const {
  return cursor_;
}

bool EmulatedScreen::CursorVisible() const {
  return cursor_visible_;
}

int EmulatedScreen::CursorShape() const {
  return cursor_shape_;
}

int EmulatedScreen::BellCount() const {
  return bell_count_;
}

bool EmulatedScreen::AltScreenUsed() const {
  return alt_screen_used_;
}

std::string EmulatedScreen::Dump() const {
  std::string dump = "screen " + std::to_string(rows_) + " x " + std::to_string(columns_) +
                     ", cursor at (" + std::to_string(cursor_.row) + ", " +
                     std::to_string(cursor_.column) + ") " +
                     (cursor_visible_ ? "visible" : "hidden") + "\n   |";
  for (int column = 1; column <= columns_; ++column) {
    // Tens digit above each tenth column, units in the next ruler line: column 20 reads 2 over 0.
    dump += column % 10 == 0 ? static_cast<char>('0' + column / 10 % 10) : ' ';
  }
  dump += "\n   |";
  for (int column = 1; column <= columns_; ++column) {
    dump += static_cast<char>('0' + column % 10);
  }
  dump += "\n";
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    // Four characters wide up to row 99, like the ruler's margin, so that columns line up.
    std::snprintf(label, sizeof label, "%2d |", row);
    dump += label + RowTrimmed(row) + "\n";
  }
  return dump;
}

void EmulatedScreen::CheckPosition(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                            std::to_string(column) + " on a " + std::to_string(rows_) + " x " +
                            std::to_string(columns_) + " screen");
  }
}

}  // namespace logsnip::e2e
