// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_RENDERER_H_
#define LOGSNIP_TERMINAL_RENDERER_H_

#include <array>
#include <optional>
#include <string>

#include "console/screen.h"
#include "terminal/control_sequences.h"

namespace logsnip {

// The bytes the terminal is sent for each cell byte (0 to 255): the glyph
// of the byte in the terminal's character set.
using CellGlyphs = std::array<std::string, 256>;

// Code page 437's glyphs as UTF-8 (Cp437Glyph). Never fails.
CellGlyphs Utf8CellGlyphs();

// Turns Screens into the bytes that bring a terminal from the last frame to
// the next, with the terminal's own control sequences. Pure: it writes
// nothing itself; tests render into a string.
//
// It draws in the top-left 25 rows by screen-width columns only, in the
// terminal's default colours, without the alternate screen. A full redraw
// first clears the whole display (attributes off, then clear), so that
// nothing from before stays beside those rows on a larger terminal, and then
// draws only the cells that are not blank; other frames never clear, send
// only the cells that changed since the last frame, and clear a row's tail
// to the end of the line (when the terminal can) where the tail has become
// blank. The cursor is hidden while cells are drawn and placed by cursor
// addressing. At the end of a frame the terminal's cursor stands at the
// screen's cursor; it is shown only when the screen says visible, in the
// screen's shape: set with the terminal's cursor style where it has one
// (4 underline, 2 block), else the normal cursor for the underline and the
// very visible one for the tall shape.
//
// While the window is smaller than 25 rows by the screen's width, only the
// cells that fit are drawn, no cell in the window's last row unless the
// window is taller than 25 rows, so that no row wraps and nothing scrolls;
// the row below what is drawn carries a notice of the size needed, and the
// cursor is shown only while it stands in what is drawn. Leave erases the
// notice, so that the shell's prompt never lands beside it.
class Renderer {
 public:
  // A renderer for a terminal with `sequences`, sending cells as `glyphs`.
  explicit Renderer(ControlSequences sequences, CellGlyphs glyphs = Utf8CellGlyphs());

  // The bytes from the last frame to `screen` (the display cleared and
  // drawn afresh the first time, after Invalidate and when the width
  // changed); empty when nothing changed.
  // Remembers `screen` as what the terminal now shows. Never fails.
  std::string Frame(const Screen& screen);

  // Forgets what the terminal shows: the next frame clears the display,
  // redraws every cell and sets the cursor afresh.
  void Invalidate();

  // A full redraw of the last frame, as after Invalidate; empty before the
  // first frame.
  std::string Repaint();

  // The window's size in rows and columns (0 when the terminal does not
  // tell: taken as large enough). A new size makes the next frame a full
  // redraw.
  void SetWindow(int rows, int columns);

  // The bytes that give the terminal back to the shell as it was found:
  // the size notice erased, if a frame drew one (that row alone: the rest
  // of the screen stays), with the cursor then at the screen's cursor, or
  // at the start of the erased row when the screen's cursor is not drawn;
  // the terminal's own cursor style, only if a frame set another; and the
  // cursor shown (the normal cursor), only if a frame hid it or made it very
  // visible. Then forgets what the terminal shows, as Invalidate. Never
  // fails.
  std::string Leave();

  // The bytes of the last Frame, Repaint or Leave may have reached the
  // terminal in part or not at all (their write failed or was cut short):
  // forgets what the terminal shows, as Invalidate, and the next Leave
  // shows the cursor, and puts the terminal's own style back if a frame
  // ever set another.
  void WriteFailed();

  // The sequences the renderer uses.
  const ControlSequences& sequences() const { return sequences_; }

 private:
  // The part of the window that the screen's cells are drawn in.
  struct Area {
    int rows = kScreenRows;
    int columns = kMaxColumns;
    bool whole = true;   // all of the screen fits
    int notice_row = 0;  // row of the size notice, 0 for none
  };

  Area VisibleArea(int screen_width) const;
  void DrawCells(const Screen& screen, const Area& area, bool full, std::string& out);
  void DrawNotice(const Screen& screen, const Area& area, std::string& out);
  void EraseNotice(std::string& out);
  void DrawCell(const Screen& screen, int row, int column, const Area& area, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void PlaceCursor(const Screen& screen, const Area& area, std::string& out);

  ControlSequences sequences_;
  CellGlyphs glyphs_;
  int window_rows_ = 0;
  int window_columns_ = 0;

  std::optional<Screen> shown_;  // the screen of the last frame
  Area area_;                    // where the last frame was drawn
  int notice_row_ = 0;           // the row of the notice the terminal shows, 0 for none
  int notice_length_ = 0;        // and its length
  bool stale_ = false;           // the terminal may no longer show it
  // Where the terminal's cursor stands; unknown after Invalidate and after a
  // cell in the last column (the terminal may hold it there or wrap).
  bool cursor_known_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::optional<bool> cursor_visible_;       // unknown after Invalidate
  std::optional<CursorShape> cursor_shape_;  // unknown after Invalidate
  bool drew_ = false;                        // a frame was made since the last Leave
  bool style_set_ = false;                   // a frame set the cursor style
  bool style_ever_set_ = false;              // and not only since the last Leave
};

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_RENDERER_H_
