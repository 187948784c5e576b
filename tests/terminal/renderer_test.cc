// SPDX-License-Identifier: MIT
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "codepage/cp437.h"
#include "console/screen.h"
#include "support/vt_sequences.h"

namespace logsnip {
namespace {

// Just enough of a terminal of 25 rows by 80 columns to replay frames: CUP,
// erase display, erase to the end of the line, cursor show and hide,
// cursor shape, SGR 0 and UTF-8
// characters, with the pending wrap of a character written in the last
// column. Anything else is a test failure.
class TinyTerminal {
 public:
  // Differs from kCleared so that a blank screen cell passes ExpectTerminalShowsScreen only when
  // the display was really cleared there, not when the frame just left the cell alone.
  static constexpr std::string_view kNeverDrawn = "?";
  // A cell the display clear blanked and nothing drew since.
  static constexpr std::string_view kCleared = "";

  TinyTerminal() {
    for (auto& row : cells_) row.fill(std::string(kNeverDrawn));
  }

  // Each character lands in one cell, whatever its length in bytes. No state is kept for a
  // half-read sequence, so a frame must arrive whole or be cut between sequences.
  void Feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        i = Sequence(bytes, i);
      } else {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length of the UTF-8 character, tested from the longest down:
        // 0xE2, the first byte of U+263A, is below 0xF0 but not below 0xE0, so three bytes go into
        // one cell.
        if (lead >= 0xF0) {
          length = 4;
        } else if (lead >= 0xE0) {
          length = 3;
        } else if (lead >= 0xC0) {
          length = 2;
        } else if (lead < 0x20 || lead == 0x7F) {
          ADD_FAILURE() << "control byte " << int{lead} << " in a frame";
        }
        Put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  // Rows and columns count from 1, as in CUP and in Screen; the array counts from 0.
  const std::string& Cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_style() const { return cursor_style_; }
  int clears() const { return clears_; }

 private:
  // A character written in column 80 leaves the cursor there with the wrap pending; the next
  // character first moves to column 1 of the next row. At row 25 nothing scrolls: the wrap goes
  // back to column 1 of the same row.
  void Put(std::string glyph) {
    if (wrap_pending_) {
      wrap_pending_ = false;
      column_ = 1;
      if (row_ < 25) ++row_;
    }
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] =
        std::move(glyph);
    if (column_ == 80) {
      wrap_pending_ = true;
    } else {
      ++column_;
    }
  }

  // Carries out the sequence that starts at `start` and returns the index just after it. A
  // malformed or cut sequence returns the end of the input, which ends the loop in Feed.
  std::size_t Sequence(std::string_view bytes, std::size_t start) {
    if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
      ADD_FAILURE() << "not a CSI sequence";
      return bytes.size();
    }
    // The final byte lies in 0x40 to 0x7E. Digits, ';', '?' and the space of "4 q" are all below
    // that range, so they stay in the body.
    std::size_t end = start + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    if (end == bytes.size()) {
      ADD_FAILURE() << "cut sequence";
      return end;
    }
    const std::string body(bytes.substr(start + 2, end - start - 2));
    const char final_byte = bytes[end];
    // Has to come before the branch with parameters: std::stoi throws on an empty body.
    if (final_byte == 'H' && body.empty()) {
      row_ = 1;
      column_ = 1;
      wrap_pending_ = false;
    } else if (final_byte == 'H') {
      const std::size_t semicolon = body.find(';');
      // "13;20" splits at index 2 into row 13 and column 20.
      row_ = std::stoi(body.substr(0, semicolon));
      column_ = std::stoi(body.substr(semicolon + 1));
      // An explicit move cancels the pending wrap. If it stayed set, the next character would land
      // a row too low, at column 1.
      wrap_pending_ = false;
      EXPECT_TRUE(row_ >= 1 && row_ <= 25 && column_ >= 1 && column_ <= 80) << body;
    } else if (body == "2" && final_byte == 'J') {
      // The flag starts out false, so a full redraw sent to a new TinyTerminal must bring its own
      // SGR 0 before the clear.
      EXPECT_TRUE(default_attributes_) << "the display is cleared in the default colours";
      for (auto& row : cells_) row.fill(std::string(kCleared));
      ++clears_;
    } else if (body.empty() && final_byte == 'K') {
      // Erases from the cursor's own cell to column 80 and leaves the cursor where it is, so a
      // frame has to move it itself afterwards.
      for (int column = column_; column <= 80; ++column) {
        cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column - 1)] =
            std::string(kCleared);
      }
      wrap_pending_ = false;
    } else if (body == "?25" && final_byte == 'l') {
      cursor_visible_ = false;
    } else if (body == "?25" && final_byte == 'h') {
      cursor_visible_ = true;
    } else if (final_byte == 'q' && body.size() == 2 && body[1] == ' ') {
      // The body is one digit and a space: "4 " gives style 4, and "0 " gives 0, the terminal's
      // own style and the value a new TinyTerminal starts with.
      cursor_style_ = body[0] - '0';
    } else if (body == "0" && final_byte == 'm') {
      default_attributes_ = true;
    } else {
      ADD_FAILURE() << "unexpected sequence " << body << final_byte;
    }
    return end + 1;
  }

  std::array<std::array<std::string, 80>, 25> cells_;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;
  bool default_attributes_ = false;
  int clears_ = 0;
};

// The renderer sends differences from the frame it gave last, so the terminal follows the screen
// only if it is fed each frame once and in order. Tests that call Frame directly expect an empty
// one, which leaves nothing to feed.
class RendererTest : public ::testing::Test {
 protected:
  // Renders `screen_` into the terminal and returns the frame.
  std::string Draw() {
    std::string frame = renderer_.Frame(screen_);
    terminal_.Feed(frame);
    return frame;
  }

  // The terminal shows every cell of the screen and its cursor; a cleared
  // cell shows a blank.
  void ExpectTerminalShowsScreen() {
    for (int row = 1; row <= kScreenRows; ++row) {
      // Goes by the width of the screen, not the terminal's 80 columns; what lies beyond a narrow
      // screen has to be checked by the test itself.
      for (int column = 1; column <= screen_.width(); ++column) {
        const std::uint8_t byte = screen_.Cell(row, column);
        if ((byte == ' ' || byte == 0) && terminal_.Cell(row, column) == TinyTerminal::kCleared) {
          continue;
        }
        // A fatal failure returns from this function alone. A test that must stop as well wraps
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(terminal_.Cell(row, column), Cp437Glyph(byte))
            << "row " << row << " column " << column;
      }
    }
    // The position is compared for a hidden cursor too: a frame puts it back at the screen's
    // cursor in either case.
    EXPECT_EQ(terminal_.row(), screen_.row());
    EXPECT_EQ(terminal_.column(), screen_.column());
    EXPECT_EQ(terminal_.cursor_visible(), screen_.cursor_visible());
  }

  Screen screen_;
  Renderer renderer_{testing::VtSequences()};
  TinyTerminal terminal_;
};

// The eleven characters from column 20 leave the terminal's cursor at column 31, where Print left
// the screen's cursor, so no closing move is expected. The cursor is hidden on the screen, so no
// showing follows either.
TEST_F(RendererTest, FirstFrameClearsTheDisplayThenDrawsOnlyTheCellsThatAreNotBlank) {
  screen_.Locate(13, 20);
  screen_.Print("Version 1.0");
  const std::string frame = Draw();
  EXPECT_EQ(frame, "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[13;20HVersion 1.0");
  EXPECT_EQ(terminal_.clears(), 1);
  ExpectTerminalShowsScreen();
  EXPECT_EQ(frame.find("\x1b[?1049"), std::string::npos);
}

TEST_F(RendererTest, ClearsButNeverDrawsBeyondANarrowScreen) {
  screen_ = Screen(40);
  screen_.Print("narrow");
  Draw();
  ExpectTerminalShowsScreen();
  // Cleared rather than never drawn: the clear covers the whole display, while the cells drawn end
  // at column 40.
  EXPECT_EQ(terminal_.Cell(1, 41), TinyTerminal::kCleared);
  EXPECT_EQ(terminal_.Cell(25, 80), TinyTerminal::kCleared);
}

TEST_F(RendererTest, ClearsTheDisplayOnlyForAFullRedraw) {
  Draw();
  screen_.Clear();
  screen_.Print("after a clear of the screen");
  Draw();
  screen_.PutCell(25, 80, 'x');
  Draw();
  EXPECT_EQ(terminal_.clears(), 1) << "frames after the first change cells only";
  renderer_.Invalidate();
  Draw();
  EXPECT_EQ(terminal_.clears(), 2);
  // Repaint takes no screen; it sends again, with a clear, what the renderer remembers of the last
  // frame.
  terminal_.Feed(renderer_.Repaint());
  EXPECT_EQ(terminal_.clears(), 3);
  screen_ = Screen(40);
  Draw();
  EXPECT_EQ(terminal_.clears(), 4) << "a change of width redraws in full";
  ExpectTerminalShowsScreen();
}

TEST_F(RendererTest, GivesAnEmptyFrameForAnUnchangedScreen) {
  Draw();
  EXPECT_EQ(renderer_.Frame(screen_), "");
  screen_.PutCell(3, 3, 'x');
  Draw();
  EXPECT_EQ(renderer_.Frame(screen_), "");
}

// The cursor is already hidden after the first frame, so the change needs neither a hiding nor a
// showing, just the move, the cell and the move back.
TEST_F(RendererTest, SendsOneChangedCellAndPutsTheCursorBack) {
  Draw();
  screen_.PutCell(5, 10, 'X');
  EXPECT_EQ(Draw(), "\x1b[5;10HX\x1b[1;1H");
}

TEST_F(RendererTest, DrawsControlCodesAndHighBytesAsCodePage437Glyphs) {
  Draw();
  screen_.PutCell(2, 1, 0x01);
  screen_.PutCell(2, 2, 0xB3);
  screen_.PutCell(2, 3, 0xDB);
  EXPECT_EQ(Draw(), "\x1b[2;1H\u263A\u2502\u2588\x1b[1;1H");
}

// The unchanged blank in column 2 costs one byte, while a move to column 3 (ESC [ 4 ; 3 H) costs
// six. Before column 20 the gap is 16 cells and the move seven bytes, so there the cursor moves.
TEST_F(RendererTest, SendsAShortGapAgainRatherThanMovingTheCursor) {
  Draw();
  screen_.PutCell(4, 1, 'a');
  screen_.PutCell(4, 3, 'b');
  screen_.PutCell(4, 20, 'c');
  EXPECT_EQ(Draw(), "\x1b[4;1Ha b\x1b[4;20Hc\x1b[1;1H");
}

// The style goes out before the cursor is shown and again only when the shape changes: hiding and
// showing the cursor later does not repeat it.
TEST_F(RendererTest, ShowsTheCursorOnlyWhenVisibleWithItsShape) {
  Draw();
  screen_.MoveCursor(3, 4);
  screen_.SetCursorVisible(true);
  EXPECT_EQ(Draw(), "\x1b[4 q\x1b[3;4H\x1b[?25h");
  screen_.SetCursorShape(CursorShape::kTall);
  EXPECT_EQ(Draw(), "\x1b[2 q");
  screen_.SetCursorVisible(false);
  EXPECT_EQ(Draw(), "\x1b[?25l");
  screen_.SetCursorVisible(true);
  EXPECT_EQ(Draw(), "\x1b[?25h");
}

TEST_F(RendererTest, HidesAVisibleCursorWhileDrawing) {
  screen_.SetCursorVisible(true);
  Draw();
  screen_.PutCell(1, 5, 'z');
  EXPECT_EQ(Draw(), "\x1b[?25l\x1b[1;5Hz\x1b[1;1H\x1b[?25h");
}

// After 'e' in column 80 the terminal holds a pending wrap. The test fails if the renderer's idea
// of the cursor at that point differs from the terminal's so that 'f' or the cursor ends up
// elsewhere.
TEST_F(RendererTest, PlacesTheCursorAfterACellInTheLastColumn) {
  Draw();
  screen_.PutCell(7, 80, 'e');
  screen_.PutCell(8, 1, 'f');
  screen_.MoveCursor(8, 2);
  Draw();
  ExpectTerminalShowsScreen();
}

TEST_F(RendererTest, RedrawsEverythingAfterInvalidate) {
  screen_.Print("kept");
  Draw();
  renderer_.Invalidate();
  // A new terminal has no cleared cell, so even the blanks of the screen fail the check unless the
  // next frame clears the display first.
  terminal_ = TinyTerminal();
  Draw();
  ExpectTerminalShowsScreen();
}

TEST_F(RendererTest, RepaintsTheLastFrameInFull) {
  screen_.Print("shown");
  screen_.SetCursorVisible(true);
  Draw();
  terminal_ = TinyTerminal();
  terminal_.Feed(renderer_.Repaint());
  ExpectTerminalShowsScreen();
  // Repainting leaves the remembered frame equal to the screen, so there is nothing to send next.
  EXPECT_EQ(renderer_.Frame(screen_), "");
}

TEST_F(RendererTest, KeepsTheTerminalEqualToTheScreenOverRandomChanges) {
  // The seed is fixed so that a failure comes back on the next run of the same build. The values
  // may differ between compilers and libraries, since neither the distributions nor the order of
  // the arguments to PutCell below is fixed by the standard.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> row(1, kScreenRows);
  std::uniform_int_distribution<int> column(1, kMaxColumns);
  std::uniform_int_distribution<int> byte(0, 255);
  // Zero is included, so that some frames change nothing but the cursor.
  std::uniform_int_distribution<int> changes(0, 40);
  for (int frame = 0; frame < 200; ++frame) {
    for (int n = changes(random); n > 0; --n) {
      screen_.PutCell(row(random), column(random), static_cast<std::uint8_t>(byte(random)));
    }
    screen_.MoveCursor(row(random), column(random));
    screen_.SetCursorVisible(byte(random) % 2 == 0);
    Draw();
    // The frames build on each other in one renderer and one terminal, so the test stops at the
    // first mismatch; later ones could be mere consequences of it.
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalShowsScreen()) << "frame " << frame;
  }
}

TEST_F(RendererTest, ClearsABlankTailToTheEndOfTheLine) {
  screen_.Locate(15, 1);
  screen_.Print("Enter the final date: 12-31-87");
  Draw();
  screen_.Locate(15, 1);
  // Blanks out columns 1 to 79. Column 80 was never written, so the whole rest of the line is
  // blank and can be erased to its end.
  screen_.Print(Blanks(79));
  screen_.Locate(15, 1);
  screen_.Print("Enter");
  // Only the tail changed: cleared from its first changed cell on (the
  // blank after "Enter" was one before).
  EXPECT_EQ(Draw(), "\x1b[15;7H\x1b[K\x1b[15;6H");
  ExpectTerminalShowsScreen();
}

TEST_F(RendererTest, DrawsAScreenThatStartsBlankWithoutAnyBlanks) {
  screen_.Locate(3, 1);
  screen_.Print("then press any key to continue . . .");
  const std::string frame = Draw();
  // The words and the single blanks between them, nothing more; the
  // cursor stays after them.
  EXPECT_EQ(frame, "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[3;1Hthen press any key to continue . . .");
}

// A window smaller than the screen, in rows and columns: what fits, the
// notice, and nothing in the last column or the last row of the window.
struct WindowCase {
  // For a window of 20 rows by 60 columns, rows 1 to 19 show the screen up to column 60 and row 20
  // holds the notice.
  int rows;
  int columns;
  int drawn_rows;
  int drawn_columns;
  int notice_row;
};

class RendererWindowTest : public RendererTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(RendererWindowTest, DrawsOnlyWhatFitsWithANoticeOfTheSizeNeeded) {
  const WindowCase window = GetParam();
  for (int row = 1; row <= kScreenRows; ++row) {
    screen_.Locate(row, 1);
    // Rows 1 to 25 get the letters 'B' to 'Z' in columns 1 to 79, so no cell there is blank and a
    // missing one shows. Being capitals, they cannot be taken for the "l" that starts the notice.
    screen_.Print(std::string(80, static_cast<char>('A' + row % 26)).substr(0, 79));
  }
  screen_.MoveCursor(3, 5);
  renderer_.SetWindow(window.rows, window.columns);
  const std::string frame = Draw();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kMaxColumns; ++column) {
      // Checked both ways: a cell inside the window must be drawn and one outside must stay
      // cleared. The terminal keeps its full 25 by 80 cells, so anything written outside the
      // window shows up.
      const bool drawn = row <= window.drawn_rows && column <= window.drawn_columns;
      if (row == window.notice_row || column == 80) continue;
      EXPECT_EQ(terminal_.Cell(row, column) != TinyTerminal::kCleared, drawn)
          << "row " << row << " column " << column;
    }
  }
  const std::string notice = "logsnip needs a window of 80 x 25";
  if (window.notice_row <= kScreenRows) {
    EXPECT_EQ(terminal_.Cell(window.notice_row, 1), "l");
  }
  // The notice may use one column less than the window has. It is 33 characters long and the
  // narrowest window here leaves 39, so the whole text is looked for in each case.
  EXPECT_EQ(frame.find(notice.substr(0, static_cast<std::size_t>(window.columns - 1))) ==
                std::string::npos,
            false);
  // Back to the full size: everything is drawn again.
  renderer_.SetWindow(25, 80);
  Draw();
  ExpectTerminalShowsScreen();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RendererWindowTest,
    ::testing::Values(WindowCase{20, 60, 19, 60, 20}, WindowCase{25, 60, 24, 60, 25},
                      WindowCase{25, 40, 24, 40, 25}, WindowCase{20, 80, 19, 80, 20}),
    [](const auto& param_info) {
      // The columns come first, as in "60x20". GoogleTest needs a different name for each case, so
      // a size can be listed only once.
      return std::to_string(param_info.param.columns) + "x" + std::to_string(param_info.param.rows);
    });

// The leave erases the notice of a small window, that row alone, with
// the terminal's erase to the end of the line or with blanks, and leaves
// the cursor where the shell goes on: at the screen's cursor when it is
// drawn, else at the start of the erased row. After the next frame the
// notice is back, and the next leave erases it again.
TEST(RendererNoticeTest, LeaveErasesTheNoticeAloneAndPlacesTheCursorForTheShell) {
  struct Case {
    const char* what;
    bool clear_line_end;
    int cursor_row;
    int expected_row;
    int expected_column;
  };
  constexpr int kNoticeRow = 20;
  // With the window 20 rows high, rows 1 to 19 are drawn. A cursor in row 3 is among them and is
  // kept at column 5; one in row 22 is not, so the cursor goes to row 20, column 1.
  for (const Case& c : {Case{"erased to the line end, cursor drawn", true, 3, 3, 5},
                        Case{"erased with blanks, cursor drawn", false, 3, 3, 5},
                        Case{"cursor below what is drawn", true, 22, kNoticeRow, 1}}) {
    SCOPED_TRACE(c.what);
    ControlSequences sequences = testing::VtSequences();
    // An empty sequence stands for a terminal that lacks it, which leaves the renderer to
    // overwrite the notice with blanks.
    if (!c.clear_line_end) sequences.clear_line_end.clear();
    Renderer renderer(sequences);
    TinyTerminal terminal;
    Screen screen;
    for (int row = 1; row <= kScreenRows; ++row) {
      screen.Locate(row, 1);
      screen.Print(std::string(79, static_cast<char>('A' + row % 26)));
    }
    screen.MoveCursor(c.cursor_row, 5);
    screen.SetCursorVisible(true);
    renderer.SetWindow(kNoticeRow, 60);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      // Forces a full redraw, so that the second round starts with the notice on the terminal
      // again after the first leave erased it.
      renderer.Invalidate();
      terminal.Feed(renderer.Frame(screen));
      ASSERT_EQ(terminal.Cell(kNoticeRow, 1), "l");
      // Keeps what the frame put above the notice, to show after the leave that no other drawn row
      // was touched.
      std::array<std::array<std::string, 60>, kNoticeRow - 1> drawn;
      for (int row = 1; row < kNoticeRow; ++row) {
        for (int column = 1; column <= 60; ++column) {
          drawn[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
              terminal.Cell(row, column);
        }
      }
      terminal.Feed(renderer.Leave());
      for (int column = 1; column <= 60; ++column) {
        // Either way of erasing is accepted: a blank that was written or a cell that the erase
        // cleared.
        const std::string& cell = terminal.Cell(kNoticeRow, column);
        EXPECT_TRUE(cell == " " || cell == TinyTerminal::kCleared) << "column " << column;
      }
      for (int row = 1; row < kNoticeRow; ++row) {
        for (int column = 1; column <= 60; ++column) {
          ASSERT_EQ(terminal.Cell(row, column),
                    drawn[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)])
              << "row " << row << " column " << column;
        }
      }
      EXPECT_EQ(terminal.row(), c.expected_row);
      EXPECT_EQ(terminal.column(), c.expected_column);
      EXPECT_TRUE(terminal.cursor_visible());
    }
  }
}

// What a leave sends depends on what the frames did: a hidden cursor is shown, a set style is
// reset, and neither is sent without need. The frame after a leave sets the style again although
// the screen is unchanged, so the next leave must reset it again.
TEST_F(RendererTest, LeavesTheCursorShownAndItsStyleAsFoundOnlyWhenAFrameChangedThem) {
  EXPECT_EQ(renderer_.Leave(), "") << "nothing drawn, nothing to give back";
  Draw();
  EXPECT_EQ(renderer_.Leave(), "\x1b[?25h") << "hidden by the frame";
  screen_.SetCursorVisible(true);
  Draw();
  EXPECT_EQ(renderer_.Leave(), "\x1b[0 q") << "shown, but in a style of the program's";
  Draw();
  EXPECT_EQ(renderer_.Leave(), "\x1b[0 q") << "the style set again after the leave";
}

// A frame that shows the cursor fails to reach the terminal whole: none
// of it, its first sequence alone (the cursor hidden while it draws) or
// all but the showing arrived, after a frame that hid the cursor or one
// that showed it. The leave after the failure shows the cursor in the
// terminal's own style all the same.
TEST_F(RendererTest, ShowsTheCursorAtTheLeaveAfterAFrameThatFailedToReachTheTerminal) {
  constexpr std::string_view kHide = "\x1b[?25l";
  constexpr std::string_view kShow = "\x1b[?25h";
  enum class Arrived { kNothing, kTheHiding, kAllButTheShowing };
  struct Case {
    const char* what;
    bool shown_before;
    Arrived arrived;
  };
  for (const Case& c :
       {Case{"after a hidden cursor, nothing", false, Arrived::kNothing},
        Case{"after a hidden cursor, all but the showing", false, Arrived::kAllButTheShowing},
        Case{"after a shown cursor, the hiding", true, Arrived::kTheHiding},
        Case{"after a shown cursor, all but the showing", true, Arrived::kAllButTheShowing}}) {
    SCOPED_TRACE(c.what);
    Renderer renderer{testing::VtSequences()};
    TinyTerminal terminal;
    Screen screen;
    screen.Print("first");
    screen.SetCursorVisible(c.shown_before);
    terminal.Feed(renderer.Frame(screen));
    ASSERT_EQ(terminal.cursor_visible(), c.shown_before);
    screen.Print(" second");
    screen.SetCursorVisible(true);
    const std::string frame = renderer.Frame(screen);
    // These two checks make sure that the frame begins and ends with the sequences that the cuts
    // below go by.
    ASSERT_TRUE(frame.ends_with(kShow)) << frame;
    ASSERT_EQ(frame.starts_with(kHide), c.shown_before) << frame;
    std::size_t length = 0;
    if (c.arrived == Arrived::kTheHiding) length = kHide.size();
    if (c.arrived == Arrived::kAllButTheShowing) length = frame.size() - kShow.size();
    // The cuts fall between sequences, as TinyTerminal takes a cut sequence for a failure.
    terminal.Feed(std::string_view(frame).substr(0, length));
    // Must come before the leave. Frame has already counted the cursor as shown; in the first
    // case, where nothing arrived, a leave that relied on this would send just the style reset,
    // and the cursor would stay hidden.
    renderer.WriteFailed();
    terminal.Feed(renderer.Leave());
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cursor_style(), 0);
  }
}

// The leave before a suspension fails to reach the terminal: the next one
// puts the terminal's own cursor style back again.
TEST_F(RendererTest, GivesTheCursorBackAgainWhenALeaveFailedToReachTheTerminal) {
  screen_.SetCursorVisible(true);
  Draw();
  ASSERT_EQ(terminal_.cursor_style(), 4);
  // The result is dropped on purpose. The renderer now counts the style as given back, and
  // WriteFailed has to undo that for the next leave to send it again.
  renderer_.Leave();  // never arrives
  renderer_.WriteFailed();
  terminal_.Feed(renderer_.Leave());
  EXPECT_TRUE(terminal_.cursor_visible());
  EXPECT_EQ(terminal_.cursor_style(), 0);
}

TEST(RendererCursorTest, UsesTheVeryVisibleCursorForTheTallShapeWithoutACursorStyle) {
  ControlSequences sequences = testing::VtSequences();
  sequences.set_cursor_style.clear();
  sequences.reset_cursor_style.clear();
  sequences.show_cursor_very_visible = "\x1b[?8c";
  Renderer renderer(sequences);
  Screen screen;
  // The first frame, with its clear, is thrown away so that the frames compared below hold cursor
  // sequences alone.
  renderer.Frame(screen);
  screen.SetCursorVisible(true);
  EXPECT_EQ(renderer.Frame(screen), "\x1b[?25h");
  screen.SetCursorShape(CursorShape::kTall);
  EXPECT_EQ(renderer.Frame(screen), "\x1b[?8c");
  // The cursor is already visible here, but the showing is still sent, as it is what ends the very
  // visible form when there is no style to reset.
  EXPECT_EQ(renderer.Leave(), "\x1b[?25h") << "the normal cursor back";
}

}  // namespace
}  // namespace logsnip
