// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_CONTROL_SEQUENCES_H_
#define LOGSNIP_TERMINAL_CONTROL_SEQUENCES_H_

#include <string>

namespace logsnip {

// The control sequences of one terminal type, as its terminfo entry gives
// them (see ReadControlSequences), padding removed. An empty string means
// the terminal has no such sequence.
struct ControlSequences {
  std::string move_cursor;               // cup: a parameterized template
  std::string clear_display;             // clear: blank display, cursor home
  std::string clear_line_end;            // el
  std::string hide_cursor;               // civis
  std::string show_cursor;               // cnorm
  std::string show_cursor_very_visible;  // cvvis
  std::string set_cursor_style;          // Ss: a template taking the DECSCUSR style
  std::string reset_cursor_style;        // Se: the terminal's own cursor style back
  std::string attributes_off;            // sgr0

  // The bytes that put the cursor at 1-based `row`, `column`. Never fails
  // (a malformed template gives what the expansion makes of it).
  std::string CursorAddress(int row, int column) const;
  // The bytes that set cursor style `style` (4 underline, 2 block); empty
  // when the terminal has no Ss.
  std::string CursorStyle(int style) const;
};

// `text` without terminfo padding marks ("$<5>", "$<2*/>"). Never fails.
std::string WithoutPadding(std::string text);

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_CONTROL_SEQUENCES_H_
