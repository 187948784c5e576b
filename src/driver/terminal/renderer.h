// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_DRIVER_TERMINAL_RENDERER_H_
#define LOGSNIP_DRIVER_TERMINAL_RENDERER_H_

#include <optional>
#include <string>

#include "driver/console/screen.h"

namespace logsnip {

// Turns Screens into the bytes that bring a terminal from the last frame to
// the next. Pure: it writes nothing itself; tests render into a string.
//
// It draws in the top-left 25 rows by screen-width columns only, in the
// terminal's default colours, without the alternate screen. A full redraw
// first clears the whole display (ESC [ 0 m, ESC [ H, ESC [ 2 J), so that
// nothing from before stays beside those rows on a larger terminal; other
// frames never clear. Cells are sent as the UTF-8 of their code page 437
// glyph, and only the cells that changed since the last frame, with the
// cursor hidden while drawing (ESC [ ? 25 l) and positioned by CUP
// (ESC [ row ; column H). At the end of a frame the terminal's cursor stands
// at the screen's cursor; it is shown (ESC [ ? 25 h) only when the screen
// says visible, with its shape set by DECSCUSR (ESC [ 4 SP q underline,
// ESC [ 2 SP q block) when the shape changed.
class Renderer {
 public:
  // The bytes from the last frame to `screen` (the display cleared and the
  // 25 rows drawn in full the first time, after Invalidate and when the
  // width changed); empty when nothing changed.
  // Remembers `screen` as what the terminal now shows. Never fails.
  std::string Frame(const Screen& screen);

  // Forgets what the terminal shows: the next frame clears the display,
  // redraws every cell of the 25 rows and sets the cursor afresh (for the
  // first frame and after the terminal was resized).
  void Invalidate();

  // A full redraw of the last frame, as after Invalidate; empty before the
  // first frame.
  std::string Repaint();

 private:
  void DrawCells(const Screen& screen, std::string& out);
  void DrawCell(const Screen& screen, int row, int column, std::string& out);
  void MoveTo(int row, int column, std::string& out);

  std::optional<Screen> shown_;  // the cells the terminal shows
  // Where the terminal's cursor stands; unknown after Invalidate and after a
  // cell in the last column (the terminal may hold it there or wrap).
  bool cursor_known_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::optional<bool> cursor_visible_;       // unknown after Invalidate
  std::optional<CursorShape> cursor_shape_;  // unknown after Invalidate
};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINAL_RENDERER_H_
