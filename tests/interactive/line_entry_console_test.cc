// SPDX-License-Identifier: MIT
#include "interactive/line_entry.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/console.h"
#include "console/key.h"
#include "console/screen.h"
#include "errors/run_end.h"
#include "support/fake_terminal.h"

namespace logsnip {
namespace {

constexpr std::string_view kDatePrompt = "Enter the final date for the saved CALLERS file: ";
constexpr Key kIns = ScanKey(scan::kInsert);

// The whole entry over a console and a scripted terminal.
class LineEntryConsoleTest : public ::testing::Test {
 protected:
  // Must stay declared before console_: members are built in declaration order, and console_ takes
  // this terminal in its initializer.
  FakeTerminal terminal_;
  Console console_{terminal_};
};

TEST_F(LineEntryConsoleTest, ReturnsTheTextTypedUpToEnter) {
  console_.screen().Locate(15, 1);
  terminal_.Type("12-31-87\r");
  EXPECT_EQ(LineEntry(console_, kDatePrompt), "12-31-87");
  EXPECT_EQ(terminal_.error_tones(), 0);
  EXPECT_EQ(console_.screen().row(), 16);
  EXPECT_EQ(console_.screen().column(), 1);
}

TEST_F(LineEntryConsoleTest, SoundsTheErrorToneForARefusedKey) {
  terminal_.Press(ScanKey(scan::kF1));
  // Code 12 is refused like F1 before it, which makes two tones; the 7 between them is kept.
  terminal_.Type("7\x0C\r");
  EXPECT_EQ(LineEntry(console_, "? "), "7");
  EXPECT_EQ(terminal_.error_tones(), 2);
}

TEST_F(LineEntryConsoleTest, ShowsTheCursorOnlyWhileAKeyIsAwaited) {
  terminal_.Press(kIns);
  terminal_.Type("a");
  // Enter comes only after a poll, so the entry has to wait once with insert mode still on. An
  // Enter queued at once would give no such wait to look at.
  terminal_.PressAfterPolls(1, CharKey('\r'));
  EXPECT_EQ(LineEntry(console_, "? "), "a");
  // The last frame is the wait for Enter, in insert mode.
  EXPECT_TRUE(terminal_.last_screen().cursor_visible());
  EXPECT_EQ(terminal_.last_screen().cursor_shape(), CursorShape::kTall);
  EXPECT_FALSE(console_.screen().cursor_visible());
  EXPECT_EQ(console_.screen().cursor_shape(), CursorShape::kUnderline);
}

TEST_F(LineEntryConsoleTest, CtrlCShowsBreakOnTheNextRowAndEndsTheRun) {
  console_.screen().Locate(15, 1);
  terminal_.Type("01\x03");
  EXPECT_THROW(LineEntry(console_, kDatePrompt), ProgramEnded);
  EXPECT_EQ(console_.screen().RowText(16).substr(0, 8), "*Break* ");
  // The Ctrl-C itself was taken from the queue, not left for a later read.
  EXPECT_EQ(terminal_.entries_left(), 0u);
}

TEST_F(LineEntryConsoleTest, ABreakRequestWhileWaitingEndsTheRunTheSameWay) {
  console_.screen().Locate(15, 1);
  terminal_.Type("01");
  terminal_.Break();
  // Queued behind the break request, so these keys must never be typed into the field.
  terminal_.Type("-05-87\r");
  EXPECT_THROW(LineEntry(console_, kDatePrompt), ProgramEnded);
  // Offset 49 is column 50, right after the 49 characters of the prompt. The blank after "01"
  // shows that the queued "-" was not taken.
  EXPECT_EQ(console_.screen().RowText(15).substr(49, 3), "01 ");
  EXPECT_EQ(console_.screen().RowText(16).substr(0, 8), "*Break* ");
  // The request was used up, so it cannot end a later wait as well.
  EXPECT_FALSE(terminal_.break_pending());
}

}  // namespace
}  // namespace logsnip
