// SPDX-License-Identifier: MIT
#include "support/vt_sequences.h"

namespace logsnip::testing {

// Fills a ControlSequences with fixed strings in terminfo notation: %i makes the parameters count
// from 1, and %p1%d and %p2%d print row and column.
ControlSequences VtSequences() {
  ControlSequences sequences;
  sequences.move_cursor = "\x1b[%i%p1%d;%p2%dH";
  sequences.clear_display = "\x1b[H\x1b[2J";
  sequences.clear_line_end = "\x1b[K";
  sequences.hide_cursor = "\x1b[?25l";
  sequences.show_cursor = "\x1b[?25h";
  sequences.set_cursor_style = "\x1b[%p1%d q";
  sequences.reset_cursor_style = "\x1b[0 q";
  sequences.attributes_off = "\x1b[0m";
  return sequences;
}

}  // namespace logsnip::testing
