// SPDX-License-Identifier: MIT
#include "terminal/control_sequences.h"

#include <term.h>

#include <cctype>
#include <cstddef>

namespace logsnip {

namespace {

// Expands a terminfo template with up to two numbers (tiparm's own
// buffer, copied at once).
std::string Expand(const std::string& pattern, int first, int second) {
  if (pattern.empty()) return std::string();
  const char* expanded = tiparm(pattern.c_str(), first, second);
  return expanded == nullptr ? std::string() : std::string(expanded);
}

}  // namespace

std::string ControlSequences::CursorAddress(int row, int column) const {
  return WithoutPadding(Expand(move_cursor, row - 1, column - 1));
}

std::string ControlSequences::CursorStyle(int style) const {
  return WithoutPadding(Expand(set_cursor_style, style, 0));
}

std::string WithoutPadding(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      // "$<" digits, an optional point and digit, then "*" and "/" in any
      // order, and ">": a delay, not bytes for the terminal.
      std::size_t end = i + 2;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 ||
                                   text[end] == '.' || text[end] == '*' || text[end] == '/')) {
        ++end;
      }
      if (end < text.size() && text[end] == '>' && end > i + 2) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace logsnip
