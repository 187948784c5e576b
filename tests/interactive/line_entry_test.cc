// SPDX-License-Identifier: MIT
#include "interactive/line_entry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"
#include "console/screen.h"

namespace logsnip {
namespace {

constexpr std::string_view kDatePrompt = "Enter the final date for the saved CALLERS file: ";

constexpr Key kLeft = ScanKey(scan::kLeft);
constexpr Key kRight = ScanKey(scan::kRight);
constexpr Key kEnd = ScanKey(scan::kEnd);
constexpr Key kCtrlEnd = ScanKey(scan::kCtrlEnd);
constexpr Key kIns = ScanKey(scan::kInsert);
constexpr Key kDel = ScanKey(scan::kDelete);
// These keys are told by their character code, the ones above by their scan code. Several actions
// answer to both kinds, and the tests below loop over such pairs.
constexpr Key kEnter = CharKey(13);
constexpr Key kEsc = CharKey(27);
constexpr Key kBackspace = CharKey(8);
constexpr Key kTab = CharKey(9);

// An entry on a screen model: the cursor placed, a prompt shown, keys fed
// one by one through Apply.
class LineEntryTest : public ::testing::Test {
 protected:
  // Starts an entry at `row`, `column` with `prompt`; the date prompt at
  // row 15 puts the field start at column 50.
  void Start(int row = 15, int column = 1, std::string_view prompt = kDatePrompt) {
    // The cursor is placed first because the prompt is shown from it and the field starts where
    // the prompt ends. The state is replaced as a whole, so a test may start several entries in a
    // row, but cells already on the screen are not cleared here.
    screen_.Locate(row, column);
    state_ = StartLineEdit(screen_, prompt);
  }

  // Feeds the keys in order; gives the outcome of the last one.
  EditOutcome Feed(std::initializer_list<Key> keys) {
    // An empty list gives kContinue. Outcomes before the last are dropped, so a key whose outcome
    // matters has to be fed last or alone.
    EditOutcome outcome = EditOutcome::kContinue;
    for (Key key : keys) outcome = Apply(state_, key, screen_);
    return outcome;
  }

  // Feeds one char key per byte; every one must be taken.
  void Type(std::string_view chars) {
    for (char c : chars) {
      // A failed ASSERT leaves only this helper, not the calling test, and needs a function
      // returning void. The cast keeps bytes above 127 from turning negative where char is signed.
      ASSERT_EQ(Apply(state_, CharKey(static_cast<std::uint8_t>(c)), screen_),
                EditOutcome::kContinue)
          << "typing '" << c << "'";
    }
  }

  // `count` cells of row `row` from column `column`.
  std::string Cells(int row, int column, int count) const {
    // Columns count from 1 and string offsets from 0. The result stops at the end of the row, so
    // text that runs on has to be checked row by row.
    return screen_.RowText(row).substr(static_cast<std::size_t>(column - 1),
                                       static_cast<std::size_t>(count));
  }

  void ExpectScreenCursor(int row, int column) const {
    EXPECT_EQ(screen_.row(), row);
    EXPECT_EQ(screen_.column(), column);
  }

  Screen screen_;
  LineEditState state_;
};

// Twenty-six letters over and over: a text whose every cell is told apart.
std::string Letters(int count) {
  // A shorter text is a prefix of a longer one, which lets tests build expected results from
  // pieces. Index 30 is 'e', since 30 % 26 is 4.
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

TEST_F(LineEntryTest, ShowsThePromptAndStartsTheFieldRightAfterIt) {
  Start();
  // The prompt is 49 characters long and fills columns 1 to 49, which leaves column 50 as the
  // field start.
  EXPECT_EQ(Cells(15, 1, 49), kDatePrompt);
  EXPECT_EQ(state_.start_row, 15);
  EXPECT_EQ(state_.start_column, 50);
  EXPECT_EQ(state_.text, "");
  EXPECT_EQ(state_.cursor, 0);
  EXPECT_FALSE(state_.insert);
  EXPECT_EQ(screen_.cursor_shape(), CursorShape::kUnderline);
  ExpectScreenCursor(15, 50);
}

TEST_F(LineEntryTest, ShowsTypedCharactersFromTheFieldStart) {
  Start();
  Type("12-31-87");
  EXPECT_EQ(state_.text, "12-31-87");
  // The ninth cell shows that nothing was drawn past the text.
  EXPECT_EQ(Cells(15, 50, 9), "12-31-87 ");
  EXPECT_EQ(state_.cursor, 8);
  ExpectScreenCursor(15, 58);
}

TEST_F(LineEntryTest, TypesCharactersAbove127AsTheyAre) {
  Start();
  EXPECT_EQ(Feed({CharKey(200), CharKey(255)}), EditOutcome::kContinue);
  EXPECT_EQ(state_.text, "\xC8\xFF");
  EXPECT_EQ(screen_.Cell(15, 50), 200);
  EXPECT_EQ(screen_.Cell(15, 51), 255);
}

TEST_F(LineEntryTest, OverwritesTheCharacterAtTheCursor) {
  Start();
  Type("abc");
  // Moves the cursor from index 3 to index 1, so X replaces the b and the cursor goes on to index
  // 2, column 52.
  Feed({kLeft, kLeft});
  Type("X");
  EXPECT_EQ(state_.text, "aXc");
  EXPECT_EQ(Cells(15, 50, 4), "aXc ");
  EXPECT_EQ(state_.cursor, 2);
  ExpectScreenCursor(15, 52);
}

TEST_F(LineEntryTest, RunsOnIntoColumnOneOfTheNextRow) {
  Start();
  // Row 15 has room for 31 characters, columns 50 to 80. The 32nd goes to row 16, column 1, and
  // leaves the cursor in column 2.
  Type(Letters(32));
  EXPECT_EQ(screen_.Cell(15, 80), 'e');  // index 30
  EXPECT_EQ(screen_.Cell(16, 1), 'f');   // index 31
  ExpectScreenCursor(16, 2);
  // Two steps back from index 32 reach index 30, across the row boundary.
  Feed({kLeft, kLeft});
  ExpectScreenCursor(15, 80);
}

TEST_F(LineEntryTest, EndsA255CharacterEntryAtRow18Column64) {
  Start();
  Type(Letters(255));
  EXPECT_EQ(state_.text.size(), 255u);
  // The rows take 31, 80 and 80 characters, 191 together, and the other 64 of the 255 end in
  // column 64 of row 18.
  EXPECT_EQ(screen_.Cell(18, 64), static_cast<std::uint8_t>(Letters(255).back()));
  EXPECT_EQ(screen_.Cell(18, 65), ' ');
  ExpectScreenCursor(18, 65);
}

TEST_F(LineEntryTest, RefusesA256thCharacter) {
  Start();
  Type(Letters(255));
  const std::string row18 = screen_.RowText(18);
  EXPECT_EQ(Feed({CharKey('X')}), EditOutcome::kRefused);
  EXPECT_EQ(state_.text, Letters(255));
  EXPECT_EQ(screen_.RowText(18), row18);
  ExpectScreenCursor(18, 65);
}

TEST_F(LineEntryTest, EscapeBlanksTheTextAndGoesBackToTheFieldStart) {
  Start();
  Type(Letters(40));
  // Insert mode goes on after the move because moving keys turn it off; Escape then has a mode to
  // reset and a cursor that is not at the end.
  Feed({kLeft, kIns});
  EXPECT_EQ(Feed({kEsc}), EditOutcome::kContinue);
  EXPECT_EQ(state_.text, "");
  EXPECT_EQ(state_.cursor, 0);
  EXPECT_FALSE(state_.insert);
  EXPECT_EQ(screen_.cursor_shape(), CursorShape::kUnderline);
  // The 40 letters took 31 cells here and 9 on row 16, so the blanking has to follow the text onto
  // the next row.
  EXPECT_EQ(Cells(15, 50, 31), std::string(31, ' '));
  EXPECT_EQ(Cells(16, 1, 10), std::string(10, ' '));
  ExpectScreenCursor(15, 50);
  Type("01-05-87");
  EXPECT_EQ(Feed({kEnter}), EditOutcome::kAccept);
  EXPECT_EQ(state_.text, "01-05-87");
}

TEST_F(LineEntryTest, BackspaceInTheMiddleMovesTheRestLeft) {
  Start();
  Type("abcde");
  Feed({kLeft, kLeft});
  // The cursor is at index 3, so the c before it goes and the cursor drops to index 2.
  EXPECT_EQ(Feed({kBackspace}), EditOutcome::kContinue);
  EXPECT_EQ(state_.text, "abde");
  EXPECT_EQ(state_.cursor, 2);
  // The text is one shorter, so the cell that held the e must be blanked; otherwise a second e
  // would stay on the screen.
  EXPECT_EQ(Cells(15, 50, 6), "abde  ");
  ExpectScreenCursor(15, 52);
}

TEST_F(LineEntryTest, BackspaceBlanksTheOldLastCellOnTheNextRow) {
  Start();
  Type(Letters(33));  // the last two on row 16
  // Four steps back from index 33 give index 29. Backspace removes index 28, and the cursor ends
  // there, in column 78.
  Feed({kLeft, kLeft, kLeft, kLeft, kBackspace});
  EXPECT_EQ(state_.text, Letters(28) + Letters(33).substr(29));
  // The old index 32, a g, moves into column 1, and the cell it left is blanked.
  EXPECT_EQ(Cells(16, 1, 3), "g  ");
  ExpectScreenCursor(15, 78);
}

TEST_F(LineEntryTest, BackspaceAtTheFieldStartDoesNothing) {
  Start();
  // Tried on an empty field first, then with text to the right of the cursor. Both times the key
  // counts as taken, not as refused.
  EXPECT_EQ(Feed({kBackspace}), EditOutcome::kContinue);
  Type("ab");
  Feed({kLeft, kLeft});
  EXPECT_EQ(Feed({kBackspace}), EditOutcome::kContinue);
  EXPECT_EQ(state_.text, "ab");
  EXPECT_EQ(Cells(15, 50, 2), "ab");
  ExpectScreenCursor(15, 50);
}

TEST_F(LineEntryTest, DelAndCode127RemoveTheCharacterUnderTheCursor) {
  for (Key del : {kDel, CharKey(127)}) {
    Start();
    Type("abcde");
    Feed({kLeft, kLeft, kLeft});
    // Unlike Backspace, the cursor stays at index 2 while the text to its right closes up.
    EXPECT_EQ(Feed({del}), EditOutcome::kContinue);
    EXPECT_EQ(state_.text, "abde");
    EXPECT_EQ(state_.cursor, 2);
    EXPECT_EQ(Cells(15, 50, 6), "abde  ");
    ExpectScreenCursor(15, 52);
  }
}

TEST_F(LineEntryTest, DelAtTheEndDoesNothing) {
  Start();
  Type("abc");
  EXPECT_EQ(Feed({kDel}), EditOutcome::kContinue);
  EXPECT_EQ(state_.text, "abc");
  EXPECT_EQ(Cells(15, 50, 3), "abc");
  ExpectScreenCursor(15, 53);
}

TEST_F(LineEntryTest, InsertModeMovesTheRestRightAndMakesTheCursorTall) {
  for (Key ins : {kIns, CharKey(18)}) {
    Start();
    Type("abc");
    // The insert key has to come last, since the steps to the left would turn the mode off again.
    Feed({kLeft, kLeft, ins});
    EXPECT_TRUE(state_.insert);
    EXPECT_EQ(screen_.cursor_shape(), CursorShape::kTall);
    Type("XY");
    EXPECT_EQ(state_.text, "aXYbc");
    EXPECT_EQ(Cells(15, 50, 6), "aXYbc ");
    ExpectScreenCursor(15, 53);
    // The same key a second time switches back to overwriting.
    Feed({ins});
    EXPECT_FALSE(state_.insert);
    EXPECT_EQ(screen_.cursor_shape(), CursorShape::kUnderline);
  }
}

TEST_F(LineEntryTest, InsertModeAtTheEndOfTheTextExtendsIt) {
  Start();
  Type("ab");
  Feed({kIns});
  Type("c");
  EXPECT_EQ(state_.text, "abc");
  EXPECT_TRUE(state_.insert);
}

TEST_F(LineEntryTest, InsertModeRefusesACharacterWhenTheTextHolds255) {
  Start();
  Type(Letters(255));
  // The cursor stands at 253, inside the text, where overwriting would still be possible; only
  // inserting would need a 256th place.
  Feed({kLeft, kLeft, kIns});
  // Inserting would shift the last characters into column 65 of row 18, so whole rows are kept for
  // the comparison.
  const std::vector<std::string> rows = {screen_.RowText(15), screen_.RowText(16),
                                         screen_.RowText(17), screen_.RowText(18)};
  EXPECT_EQ(Feed({CharKey('X')}), EditOutcome::kRefused);
  EXPECT_EQ(state_.text, Letters(255));
  EXPECT_EQ(state_.cursor, 253);
  for (int row = 15; row <= 18; ++row) {
    EXPECT_EQ(screen_.RowText(row), rows[static_cast<std::size_t>(row - 15)]);
  }
  EXPECT_EQ(Cells(19, 1, 1), " ");
}

TEST_F(LineEntryTest, TabFromColumn50TypesSixBlanksThenEight) {
  Start();
  // A tab runs to the next column where (column - 1) % 8 is 7, such as 56 and 64. From 50 that
  // takes 6 blanks; from 56, already such a column, a full 8.
  EXPECT_EQ(Feed({kTab}), EditOutcome::kContinue);
  EXPECT_EQ(state_.text, std::string(6, ' '));
  ExpectScreenCursor(15, 56);
  EXPECT_EQ(Feed({kTab}), EditOutcome::kContinue);
  EXPECT_EQ(state_.text, std::string(14, ' '));
  ExpectScreenCursor(15, 64);
}

TEST_F(LineEntryTest, TabBlanksAreTypedOverTheTextOrInserted) {
  Start();
  Type("abcdefgh");
  Feed({kEsc});
  Type("abcdefgh");
  // Eight steps back reach index 0. The six blanks replace a to f, and g and h stay.
  Feed({kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kTab});  // column 50
  EXPECT_EQ(state_.text, "      gh");
  EXPECT_EQ(Cells(15, 50, 8), "      gh");
  // The step back to column 55 turns insert mode off, so the mode is switched on after it. The one
  // blank is then inserted and the text grows from 8 to 9.
  Feed({kLeft, kIns, kTab});  // column 55: one blank
  EXPECT_EQ(state_.text, "       gh");
  ExpectScreenCursor(15, 56);
}

TEST_F(LineEntryTest, RefusesATabThatWouldBringTheLengthTo255OrMore) {
  struct TabCase {
    int start_column;  // of the field, on row 1
    int length;
    bool refused;
  };
  // The limit applies to the length after the tab. From column 50, length 246 leaves the cursor in
  // column 56, and 8 blanks give 254, accepted; 250 needs 4 and gives 254 too. From column 1,
  // length 247 leaves it in column 8, and 8 blanks give 255, refused; 250 needs 5 and 254 needs 1,
  // both again 255.
  for (const TabCase c : {TabCase{50, 254, true}, TabCase{50, 246, false}, TabCase{50, 250, false},
                          TabCase{1, 246, false}, TabCase{1, 247, true}, TabCase{1, 250, true},
                          TabCase{1, 254, true}}) {
    // Start leaves old cells alone, so the letters of the case before would otherwise remain
    // around the new entry.
    screen_.Clear();
    // With an empty prompt the field starts at the given column itself.
    Start(1, c.start_column, "");
    Type(Letters(c.length));
    const std::string row4 = screen_.RowText(4);
    const EditOutcome outcome = Feed({kTab});
    if (c.refused) {
      EXPECT_EQ(outcome, EditOutcome::kRefused) << "length " << c.length;
      EXPECT_EQ(state_.text, Letters(c.length));
      EXPECT_EQ(screen_.RowText(4), row4);
    } else {
      EXPECT_EQ(outcome, EditOutcome::kContinue) << "length " << c.length;
      EXPECT_LT(state_.text.size(), 255u);
      EXPECT_EQ((screen_.column() - 1) % 8, 7) << "length " << c.length;
    }
  }
}

TEST_F(LineEntryTest, ArrowsThenEnterReturnTheWholeText) {
  Start();
  Type("01-05-87");
  // The moves leave the cursor at index 5, before the end, when Enter comes; the text must not be
  // cut there.
  EXPECT_EQ(Feed({kLeft, kLeft, kLeft, CharKey(29), kRight, CharKey(28), kLeft, kEnter}),
            EditOutcome::kAccept);
  EXPECT_EQ(state_.text, "01-05-87");
}

TEST_F(LineEntryTest, LeftAtTheStartAndRightAtTheEndDoNothing) {
  Start();
  Type("ab");
  Feed({kRight});
  EXPECT_EQ(state_.cursor, 2);
  // One step more than there are characters, so the last one meets the field start.
  Feed({kLeft, kLeft, kLeft});
  EXPECT_EQ(state_.cursor, 0);
  ExpectScreenCursor(15, 50);
}

TEST_F(LineEntryTest, EndAndCtrlNMoveTheCursorToTheEnd) {
  for (Key end : {kEnd, CharKey(14)}) {
    Start();
    Type("abcdef");
    Feed({kLeft, kLeft, kLeft, kLeft, end});
    EXPECT_EQ(state_.cursor, 6);
    ExpectScreenCursor(15, 56);
  }
}

TEST_F(LineEntryTest, CtrlEndAndCtrlECutTheTextAtTheCursor) {
  for (Key cut : {kCtrlEnd, CharKey(5)}) {
    Start();
    Type("abcdef");
    // The cursor is at index 3: the three characters before it stay, the one under it and the rest
    // go, and their cells are blanked.
    Feed({kLeft, kLeft, kLeft, cut});
    EXPECT_EQ(state_.text, "abc");
    EXPECT_EQ(Cells(15, 50, 6), "abc   ");
    ExpectScreenCursor(15, 53);
  }
}

TEST_F(LineEntryTest, MovingKeysTurnInsertModeOff) {
  for (Key key :
       {kLeft, CharKey(29), kRight, CharKey(28), kEnd, CharKey(14), kCtrlEnd, CharKey(5), kEsc}) {
    Start();
    Type("abc");
    // Leaves the cursor at index 2 of 3, so that each key, to the left or to the right, has
    // somewhere to go.
    Feed({kLeft, kIns, key});
    EXPECT_FALSE(state_.insert) << "code " << int{key.code} << " scan " << int{key.scan};
    EXPECT_EQ(screen_.cursor_shape(), CursorShape::kUnderline);
  }
}

TEST_F(LineEntryTest, RefusedKeysChangeNothing) {
  const std::initializer_list<Key> refused = {
      ScanKey(scan::kF1),
      ScanKey(68),
      ScanKey(scan::kF12),
      ScanKey(scan::kHome),
      ScanKey(scan::kCtrlHome),
      ScanKey(scan::kUp),
      ScanKey(scan::kDown),
      ScanKey(scan::kCtrlLeft),
      ScanKey(scan::kCtrlRight),
      ScanKey(scan::kPageUp),
      ScanKey(scan::kCtrlPageDown),
      ScanKey(0),
      CharKey(2),
      CharKey(6),
      CharKey(11),
      CharKey(12),
      CharKey(10),
      CharKey(30),
      CharKey(31),
      CharKey(1),
      CharKey(4),
      CharKey(7),
      CharKey(15),
      CharKey(26),
  };
  for (Key key : refused) {
    Start();
    Type("abc");
    // Puts the cursor inside the text with insert mode on, so that a key which moved, deleted or
    // reset anything would show in the checks below.
    Feed({kLeft, kLeft, kIns});
    const std::string row15 = screen_.RowText(15);
    EXPECT_EQ(Feed({key}), EditOutcome::kRefused)
        << "code " << int{key.code} << " scan " << int{key.scan};
    EXPECT_EQ(state_.text, "abc");
    EXPECT_EQ(state_.cursor, 1);
    EXPECT_TRUE(state_.insert);
    EXPECT_EQ(screen_.RowText(15), row15);
    ExpectScreenCursor(15, 51);
  }
}

TEST_F(LineEntryTest, EnterMakesTheLineEndFromTheCursorRow) {
  Start();
  Type(Letters(40));
  EXPECT_EQ(Feed({kEnter}), EditOutcome::kAccept);
  // The 40 letters end on row 16, where the cursor is, so the line end leads to row 17.
  ExpectScreenCursor(17, 1);
  Start();
  Type(Letters(40));
  // Ten steps back from index 40 give index 30, column 80 of row 15. The line end counts from that
  // row and lands on row 16, although the text itself reaches row 16.
  Feed({kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kIns});
  EXPECT_EQ(Feed({kEnter}), EditOutcome::kAccept);
  EXPECT_EQ(state_.text, Letters(40));
  EXPECT_FALSE(state_.insert);
  EXPECT_EQ(screen_.cursor_shape(), CursorShape::kUnderline);
  ExpectScreenCursor(16, 1);
}

TEST_F(LineEntryTest, EnterAfterATextEndingInColumn80GoesOneRowFurther) {
  Start();
  // Exactly fills row 15, so the cursor is already in column 1 of row 16 before Enter, and the
  // line end leaves that row empty.
  Type(Letters(31));
  ExpectScreenCursor(16, 1);
  Feed({kEnter});
  ExpectScreenCursor(17, 1);
}

TEST_F(LineEntryTest, CtrlCBreaksTheEntry) {
  Start();
  Type("01");
  // Apply only reports the break and keeps the text; ending the run is up to the caller.
  EXPECT_EQ(Feed({CharKey(3)}), EditOutcome::kBreak);
  EXPECT_EQ(state_.text, "01");
}

}  // namespace
}  // namespace logsnip
