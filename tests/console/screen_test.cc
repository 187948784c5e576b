// SPDX-License-Identifier: MIT
#include "console/screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "errors/program_error.h"

namespace logsnip {
namespace {

// The error number that `action` raises, or nullopt when it returns.
template <typename Action>
std::optional<ErrorNumber> RaisedBy(Action&& action) {
  try {
    action();
  } catch (const ProgramError& error) {
    // Only a ProgramError is turned into a number. Another exception type passes through and fails
    // the calling test.
    return error.number();
  }
  return std::nullopt;
}

// RowText gives a row at its full width, so comparing it with this string checks all its cells,
// trailing blanks included. Tests of a 40-column screen pass the width.
std::string Row(char fill, int width = kMaxColumns) {
  return std::string(static_cast<std::size_t>(width), fill);
}

class ScreenTest : public ::testing::Test {
 protected:
  // Writes `marker` from column 1 of each of rows 1..25 (cursor left at row 1).
  void MarkEveryRow() {
    // Row 1 gets 'A', row 24 'X' and row 25 'Y', so after a scroll a letter tells which row it
    // came from. One character in column 1 cannot wrap, so marking never scrolls.
    for (int row = 1; row <= kScreenRows; ++row) {
      screen_.Locate(row, 1);
      screen_.Print(std::string(1, static_cast<char>('A' + row - 1)));
    }
  }

  Screen screen_;
};

TEST_F(ScreenTest, StartsBlankWithTheCursorHiddenAtTheTopLeft) {
  EXPECT_EQ(screen_.width(), 80);
  EXPECT_EQ(screen_.row(), 1);
  EXPECT_EQ(screen_.column(), 1);
  EXPECT_FALSE(screen_.cursor_visible());
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(screen_.RowText(row), Row(' '));
  EXPECT_NO_THROW(screen_.Locate(kScreenRows, 1));  // no key line holds row 25
}

TEST_F(ScreenTest, PrintsTextAndLeavesTheCursorAfterIt) {
  screen_.Locate(10, 5);
  screen_.Print("Hello");
  // Columns count from 1 and string positions from 0, so column 5 is position 4.
  EXPECT_EQ(screen_.RowText(10).substr(4, 5), "Hello");
  EXPECT_EQ(screen_.Cell(10, 4), ' ');
  EXPECT_EQ(screen_.row(), 10);
  EXPECT_EQ(screen_.column(), 10);
}

TEST_F(ScreenTest, NumberThatDoesNotFitStartsOnTheNextRow) {
  screen_.Locate(5, 76);
  // The number moves down whole instead of being split, and row 5 stays blank. Its six characters
  // fill columns 1 to 6 of row 6, which leaves the cursor in column 7.
  screen_.PrintNumber(1234);  // " 1234 " is 6 long, the room is 5
  EXPECT_EQ(screen_.RowText(5), Row(' '));
  EXPECT_EQ(screen_.RowText(6).substr(0, 7), " 1234  ");
  EXPECT_EQ(screen_.row(), 6);
  EXPECT_EQ(screen_.column(), 7);
}

TEST_F(ScreenTest, TextThatJustFitsStaysOnItsRow) {
  screen_.Locate(5, 76);
  // Columns 76 to 80 are filled exactly, and the cursor moves to the next row at once, not when
  // the next character comes.
  screen_.PrintNumber(123);  // " 123 " is 5 long, the room is 5
  EXPECT_EQ(screen_.RowText(5).substr(75), " 123 ");
  EXPECT_EQ(screen_.row(), 6);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(ScreenTest, LongTextFromColumnOneWrapsWithoutALineEndFirst) {
  screen_.Locate(3, 1);
  // These 82 characters fit on no row, but the cursor is already in column 1, so a line end first
  // would only leave row 3 empty. 80 go on row 3 and 2 on row 4.
  screen_.Print(Row('x') + "yz");
  EXPECT_EQ(screen_.RowText(3), Row('x'));
  EXPECT_EQ(screen_.RowText(4).substr(0, 3), "yz ");
  EXPECT_EQ(screen_.row(), 4);
  EXPECT_EQ(screen_.column(), 3);
}

TEST_F(ScreenTest, TextOf256StartsANewRowEvenWhenItCouldNotFitAnyway) {
  screen_.Locate(3, 2);
  // Starting in column 2, the text first ends row 3. Then 256 = 3 * 80 + 16 fills rows 4 to 6 and
  // puts 16 characters on row 7, so the cursor stops in column 17.
  screen_.Print(std::string(256, 'q'));
  EXPECT_EQ(screen_.Cell(3, 2), ' ');
  EXPECT_EQ(screen_.RowText(4), Row('q'));
  EXPECT_EQ(screen_.row(), 7);
  EXPECT_EQ(screen_.column(), 17);
}

TEST_F(ScreenTest, SeventyNineBlanksClearARowButItsLastColumn) {
  screen_.Locate(7, 1);
  screen_.Print(Row('#'));
  screen_.Locate(7, 1);
  // One blank more would fill column 80 and push the cursor to row 8. With 79 it stays on row 7,
  // and the last '#' survives.
  screen_.Print(Blanks(79));
  EXPECT_EQ(screen_.RowText(7), Row(' ', 79) + "#");
  EXPECT_EQ(screen_.row(), 7);
  EXPECT_EQ(screen_.column(), 80);
  EXPECT_EQ(screen_.RowText(8), Row(' '));
}

TEST_F(ScreenTest, TextEndingInColumnEightyMovesTheCursorToTheNextRow) {
  screen_.Locate(7, 71);
  screen_.Print("0123456789");
  EXPECT_EQ(screen_.RowText(7).substr(70), "0123456789");
  EXPECT_EQ(screen_.row(), 8);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(ScreenTest, TextEndingInColumnEightyWithLineEndLeavesAnEmptyRow) {
  screen_.Locate(7, 71);
  // Filling column 80 already moves the cursor to row 8. The line end then counts from there and
  // goes on to row 9.
  screen_.PrintLine("0123456789");
  EXPECT_EQ(screen_.row(), 9);
  EXPECT_EQ(screen_.column(), 1);
  EXPECT_EQ(screen_.RowText(8), Row(' '));
}

TEST_F(ScreenTest, EmptyTextWithLineEndIsALineEndAlone) {
  screen_.Locate(7, 30);
  screen_.PrintLine("");
  EXPECT_EQ(screen_.row(), 8);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(ScreenTest, LineEndBelowRow24MovesDownWithoutScrolling) {
  MarkEveryRow();
  screen_.Locate(23, 40);
  screen_.LineEnd();
  EXPECT_EQ(screen_.row(), 24);
  EXPECT_EQ(screen_.column(), 1);
  EXPECT_EQ(screen_.Cell(1, 1), 'A');
}

// The parameter interface is added to ScreenTest, not taken from TestWithParam, which would bring
// in a second ::testing::Test base. The tests keep screen_ and MarkEveryRow.
class ScreenScrollTest : public ScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenScrollTest, LineEndScrollsRowsOneTo24AndLeavesRow25) {
  MarkEveryRow();
  screen_.Locate(GetParam(), 40);
  screen_.LineEnd();
  EXPECT_EQ(screen_.row(), 24);
  EXPECT_EQ(screen_.column(), 1);
  for (int row = 1; row <= 23; ++row) {
    // Each row now holds the letter of the row below it: row 1 shows 'B', row 23 shows 'X'.
    EXPECT_EQ(screen_.Cell(row, 1), 'A' + row) << "row " << row;
  }
  EXPECT_EQ(screen_.RowText(24), Row(' '));
  EXPECT_EQ(screen_.Cell(25, 1), 'Y');
}

INSTANTIATE_TEST_SUITE_P(OnRows24And25, ScreenScrollTest, ::testing::Values(24, 25));

TEST_F(ScreenTest, WritingPastColumnEightyOnRow24Scrolls) {
  MarkEveryRow();
  screen_.Locate(24, 80);
  // The character is drawn on row 24 first, and the move past column 80 then scrolls, so '!' is
  // found on row 23 beside the 'X' that row 24 had.
  screen_.Print("!");
  EXPECT_EQ(screen_.Cell(23, 80), '!');
  EXPECT_EQ(screen_.Cell(23, 1), 'X');
  EXPECT_EQ(screen_.RowText(24), Row(' '));
  EXPECT_EQ(screen_.row(), 24);
  EXPECT_EQ(screen_.column(), 1);
}

struct PlacementCase {
  int width;
  int row;
  int column;
};

class ScreenPlacementLimitTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ScreenPlacementLimitTest, FailsWithIllegalFunctionCallAndChangesNothing) {
  const PlacementCase& c = GetParam();
  Screen screen(c.width);
  // The position and the visible cursor differ from a new screen's, so a reset would show up as
  // well as a partial change.
  screen.Locate(3, 4, 1);
  EXPECT_EQ(RaisedBy([&] { screen.Locate(c.row, c.column); }), ErrorNumber::kIllegalFunctionCall);
  // The 0 would hide the cursor if visibility were applied before the position is checked.
  EXPECT_EQ(RaisedBy([&] { screen.Locate(c.row, c.column, 0); }),
            ErrorNumber::kIllegalFunctionCall);
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 4);
  EXPECT_TRUE(screen.cursor_visible());
}

// Rows run from 1 to 25 and columns from 1 to the screen's own width: column 41 fails here only
// because that screen is 40 wide.
INSTANTIATE_TEST_SUITE_P(OutsideTheScreen, ScreenPlacementLimitTest,
                         ::testing::Values(PlacementCase{80, 26, 1}, PlacementCase{80, 0, 1},
                                           PlacementCase{80, 1, 0}, PlacementCase{80, 1, 81},
                                           PlacementCase{80, -1, 1}, PlacementCase{80, 1, 256},
                                           PlacementCase{40, 1, 41}, PlacementCase{40, 26, 40}));

TEST_F(ScreenTest, PlacesTheCursorOnRow25AndTheLastColumn) {
  screen_.Locate(25, 80);
  EXPECT_EQ(screen_.row(), 25);
  EXPECT_EQ(screen_.column(), 80);
  Screen narrow(40);
  narrow.Locate(25, 40);
  EXPECT_EQ(narrow.column(), 40);
}

TEST_F(ScreenTest, PlacementWithABadVisibilityArgumentChangesNothing) {
  screen_.Locate(3, 4);
  // The position 5, 5 is valid, so the visibility argument alone causes the failure, and it must
  // be checked before the cursor moves.
  EXPECT_EQ(RaisedBy([&] { screen_.Locate(5, 5, 256); }), ErrorNumber::kIllegalFunctionCall);
  EXPECT_EQ(RaisedBy([&] { screen_.Locate(5, 5, -1); }), ErrorNumber::kIllegalFunctionCall);
  EXPECT_EQ(screen_.row(), 3);
  EXPECT_FALSE(screen_.cursor_visible());
}

TEST_F(ScreenTest, PlacementSetsVisibilityOnlyWhenAsked) {
  // A value other than 0 or 1 is accepted too: 7 shows the cursor, 0 hides it, and leaving the
  // argument out keeps the current state.
  screen_.Locate(2, 2, 7);
  EXPECT_TRUE(screen_.cursor_visible());
  screen_.Locate(3, 3);
  EXPECT_TRUE(screen_.cursor_visible());
  screen_.Locate(4, 4, 0);
  EXPECT_FALSE(screen_.cursor_visible());
}

TEST_F(ScreenTest, NarrowScreenWrapsAfterColumn40) {
  Screen narrow(40);
  narrow.Locate(2, 36);
  narrow.Print("abcde");
  EXPECT_EQ(narrow.RowText(2).substr(35), "abcde");
  EXPECT_EQ(narrow.row(), 3);
  EXPECT_EQ(narrow.column(), 1);
  narrow.Locate(5, 38);
  narrow.Print("long");  // room 3 on a 40-wide row
  EXPECT_EQ(narrow.RowText(6).substr(0, 4), "long");
}

struct TabCase {
  int from;
  int to;
};

class ScreenTabTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(ScreenTabTest, WritesBlanksUpToTheNextTabStop) {
  Screen screen;
  screen.Locate(4, 1);
  // The 'x' fill tells blanks that were written from cells merely skipped. It also moves the
  // cursor to row 5, hence the second Locate.
  screen.Print(Row('x'));
  screen.Locate(4, GetParam().from);
  screen.WriteChar(9);
  // A target column of 1 stands for the next row, since no stop is left on row 4.
  EXPECT_EQ(screen.row(), GetParam().to == 1 ? 5 : 4);
  EXPECT_EQ(screen.column(), GetParam().to);
  const int last_blank = GetParam().to == 1 ? 80 : GetParam().to - 1;
  for (int column = GetParam().from; column <= last_blank; ++column) {
    EXPECT_EQ(screen.Cell(4, column), ' ') << "column " << column;
  }
  // The cell left of the start must be untouched. This reads column from - 1, so a case has to
  // start at column 2 or later.
  EXPECT_EQ(screen.Cell(4, GetParam().from - 1), 'x');
}

// Stops lie 8 columns apart: 9, 17, 25 and so on to 73. A tab on a stop goes to the following one,
// as 9 to 17; from 73 on, blanks run to column 80.
INSTANTIATE_TEST_SUITE_P(Stops, ScreenTabTest,
                         ::testing::Values(TabCase{2, 9}, TabCase{8, 9}, TabCase{9, 17},
                                           TabCase{17, 25}, TabCase{73, 1}, TabCase{80, 1}));

TEST_F(ScreenTest, CursorRightAndLeftCodesMoveWithoutDrawing) {
  screen_.Locate(5, 10);
  screen_.WriteChar(28);
  EXPECT_EQ(screen_.column(), 11);
  screen_.WriteChar(29);
  screen_.WriteChar(29);
  EXPECT_EQ(screen_.column(), 9);
  EXPECT_EQ(screen_.RowText(5), Row(' '));
}

TEST_F(ScreenTest, CursorLeftAtColumnOneGoesToTheEndOfTheRowAbove) {
  screen_.Locate(5, 1);
  screen_.WriteChar(29);
  EXPECT_EQ(screen_.row(), 4);
  EXPECT_EQ(screen_.column(), 80);
  // At the top left there is no row above, so the code leaves the cursor where it is.
  screen_.Locate(1, 1);
  screen_.WriteChar(29);
  EXPECT_EQ(screen_.row(), 1);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(ScreenTest, CursorRightAtTheLastColumnGoesToTheNextRow) {
  screen_.Locate(5, 80);
  screen_.WriteChar(28);
  EXPECT_EQ(screen_.row(), 6);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(ScreenTest, FormFeedClearsAndKeepsVisibility) {
  screen_.Locate(9, 9, 1);
  screen_.Print("text");
  screen_.WriteChar(12);
  EXPECT_EQ(screen_.RowText(9), Row(' '));
  EXPECT_EQ(screen_.row(), 1);
  EXPECT_EQ(screen_.column(), 1);
  EXPECT_TRUE(screen_.cursor_visible());
}

TEST_F(ScreenTest, CarriageReturnAndLineFeedEachEndTheLine) {
  screen_.Locate(3, 5);
  // Either code alone moves to column 1 of the next row: 'a' stays on row 3, 'b' lands on row 4
  // and 'c' on row 5.
  screen_.Print("a\rb\nc");
  EXPECT_EQ(screen_.Cell(3, 5), 'a');
  EXPECT_EQ(screen_.Cell(4, 1), 'b');
  EXPECT_EQ(screen_.Cell(5, 1), 'c');
  EXPECT_EQ(screen_.row(), 5);
  EXPECT_EQ(screen_.column(), 2);
}

TEST_F(ScreenTest, BellCodeIsCountedNotDrawnAndTakenOnce) {
  screen_.Locate(3, 5);
  screen_.Print("\a\a");
  EXPECT_EQ(screen_.column(), 5);
  EXPECT_EQ(screen_.RowText(3), Row(' '));
  // Taking the count also resets it, so the second call gives 0.
  EXPECT_EQ(screen_.TakeBells(), 2);
  EXPECT_EQ(screen_.TakeBells(), 0);
}

TEST_F(ScreenTest, OtherControlCodesAndHighBytesAreDrawnAsSymbols) {
  screen_.Locate(3, 1);
  // Each of the seven codes fills one cell and advances the cursor by one, from column 1 to 8. The
  // cast keeps 200 and 255 as single bytes, \xc8 and \xff.
  for (int code : {1, 8, 11, 27, 31, 200, 255}) screen_.WriteChar(static_cast<std::uint8_t>(code));
  EXPECT_EQ(screen_.RowText(3).substr(0, 7), "\x01\x08\x0b\x1b\x1f\xc8\xff");
  EXPECT_EQ(screen_.column(), 8);
}

TEST_F(ScreenTest, PutCellIgnoresCellsOffTheScreen) {
  Screen narrow(40);
  // Unlike Locate, PutCell raises nothing for a place off the screen, and it never moves the
  // cursor. Column 41 must not spill into the next row either; reading it gives a blank.
  narrow.PutCell(2, 41, 'x');
  narrow.PutCell(26, 1, 'x');
  narrow.PutCell(2, 40, 'y');
  EXPECT_EQ(narrow.RowText(2), Row(' ', 39) + "y");
  EXPECT_EQ(narrow.Cell(2, 41), ' ');
  EXPECT_EQ(narrow.row(), 1);
}

TEST(BlanksTest, GivesCountBlanksAndRefusesANegativeCount) {
  EXPECT_EQ(Blanks(0), "");
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(RaisedBy([] { Blanks(-1); }), ErrorNumber::kIllegalFunctionCall);
}

}  // namespace
}  // namespace logsnip
