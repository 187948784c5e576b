// SPDX-License-Identifier: MIT
// The final date typed and edited in a real terminal: the editing keys as
// the terminal sends them, refused dates asked for again in silence, and an
// accepted date, kept as typed, that drives a real split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Activity;
using logsnip::testing::Call;
using logsnip::testing::OutputFile;

// EmulatedScreen::CursorShape of an underline cursor.
constexpr int kUnderlineShape = 2;

class DateEntryTest : public RunTest {
 protected:
  // Types `keys` and waits until row 15 shows the prompt followed by
  // `field` (columns 1 to 79, the rest blank) with the cursor waiting,
  // visible, at `column`.
  bool Edit(std::string_view keys, std::string_view field, int column) {
    session().Type(keys);
    // One cell per character: UTF-8 continuation bytes take no cell.
    int cells = static_cast<int>(kDatePrompt.size());
    for (char byte : field) cells += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
    const std::string row = std::string(kDatePrompt) + std::string(field) +
                            std::string(static_cast<std::size_t>(79 - cells), ' ');
    return session().WaitFor(
        [&] {
          return session().Text(15, 1, 79) == row && session().Cursor() == Position{15, column} &&
                 session().CursorVisible();
        },
        "row 15 to show \"" + std::string(field) + "\" with the cursor at column " +
            std::to_string(column));
  }
};

TEST_F(DateEntryTest, EditsTheDateWithTheTerminalsKeysAndSplitsAtIt) {
  const std::vector<std::string> log = {Call("12-30-87"), Activity(), Call("12-31-87"),
                                        Call("01-01-88")};
  WriteLog(log);
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  const int bells_at_prompt = session().BellCount();
  EXPECT_EQ(session().CursorShape(), kUnderlineShape);

  // Tab from column 50 brings the cursor to column 56, the next to 64.
  ASSERT_TRUE(Edit(kTabKey, "", 56));
  ASSERT_TRUE(Edit(std::string(kTabKey) + "x", std::string(14, ' ') + "x", 65));
  // The blanks are characters of the text: Backspace takes them one by one.
  ASSERT_TRUE(Edit(Repeat(kBackspaceKey, 2), std::string(13, ' '), 63));
  // Esc alone blanks the text and goes back to the field start.
  ASSERT_TRUE(Edit(kEscKey, "", 50));

  // Del at the cursor after the Left arrow moved it back.
  ASSERT_TRUE(Edit("1x2-31-87", "1x2-31-87", 59));
  ASSERT_TRUE(Edit(Repeat(kLeftKey, 8), "1x2-31-87", 51));
  ASSERT_TRUE(Edit(kDelKey, "12-31-87", 51));

  // End (in its VT220 form) and typing at the end extend the text.
  ASSERT_TRUE(Edit(std::string(kEndKeyVt220) + "zz9", "12-31-87zz9", 61));
  // Ctrl-End cuts it at the cursor.
  ASSERT_TRUE(Edit(Repeat(kLeftKey, 3) + std::string(kCtrlEndKey), "12-31-87", 58));

  // Backspace in the middle closes the text up behind the cursor.
  ASSERT_TRUE(Edit(Repeat(kLeftKey, 3) + std::string(kBackspaceKey), "12-3-87", 54));
  // Ins puts the next character in instead of over the one at the cursor,
  // with a taller cursor while insert mode is on.
  ASSERT_TRUE(Edit(std::string(kInsKey) + "1", "12-31-87", 55));
  EXPECT_NE(session().CursorShape(), kUnderlineShape);
  // Right stops at the end of the text and turns insert mode off.
  ASSERT_TRUE(Edit(Repeat(kRightKey, 5), "12-31-87", 58));
  EXPECT_EQ(session().CursorShape(), kUnderlineShape);
  ASSERT_TRUE(Edit(Repeat(kLeftKey, 2) + std::string(kEndKey), "12-31-87", 58));

  // Home is no key of the entry: the error tone, nothing else.
  session().Type(kHomeKey);
  ASSERT_TRUE(session().WaitFor([&] { return session().BellCount() > bells_at_prompt; },
                                "the error tone for Home"));
  ASSERT_TRUE(Edit("", "12-31-87", 58));

  // Enter with the cursor inside the text takes the whole text.
  session().Type(Repeat(kLeftKey, 4) + std::string(kEnterKey));
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0], log[1], log[2]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[3]}));
}

TEST_F(DateEntryTest, ARefusedDateClearsRow15UpToColumn79AndIsAskedForAgainInSilence) {
  // Only the first record carries the date exactly as it will be typed.
  const std::vector<std::string> log = {Call(" 1-05-87"), Call("01-05-87"), Activity()};
  WriteLog(log);
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  const int bells_at_prompt = session().BellCount();

  // 35 characters run from column 50 to 80 and on to row 16, columns 1 to 4.
  session().Type(std::string(35, 'A'));
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().Text(15, 50, 31) == std::string(31, 'A') &&
               session().RowTrimmed(16) == "AAAA" && session().Cursor() == Position{16, 5} &&
               session().CursorVisible();
      },
      "the long text running on to row 16"));
  session().Type(kEnterKey);
  ASSERT_TRUE(session().WaitFor([&] { return DatePromptWaiting(); },
                                "the prompt again at row 15 with an empty field"));
  EXPECT_EQ(session().Cell(15, 80), "A") << "column 80 is not cleared";
  EXPECT_EQ(session().RowTrimmed(16), "AAAA") << "the text on row 16 stays";

  // Refused by the ranges and by the form; each is shown, then cleared.
  for (const char* refused :
       {"13-01-87", "01-32-87", "1-05-87", "01/05/87", "0-105-87", "1--05-87", "01-1--87"}) {
    SCOPED_TRACE(refused);
    ASSERT_TRUE(Edit(refused, refused, 50 + static_cast<int>(std::string_view(refused).size())));
    session().Type(kEnterKey);
    ASSERT_TRUE(session().WaitFor([&] { return DatePromptWaiting(); },
                                  "the prompt again at row 15 with an empty field"));
  }
  // Enter on an empty field is refused too; the date after it is accepted
  // with its leading blank.
  session().Type(std::string(kEnterKey) + " 1-05-87" + std::string(kEnterKey));
  ASSERT_TRUE(AnswerName("saved.log"));
  EXPECT_EQ(session().Text(15, 1, 57), std::string(kDatePrompt) + " 1-05-87");
  EXPECT_EQ(session().BellCount(), bells_at_prompt) << "a refused date rings no bell";
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
}

TEST_F(DateEntryTest, ACharacterBeyondAsciiReachesTheSearchAsItsCodePage437Byte) {
  // The year is not examined: "12-01-" followed by e acute (byte 130) and 7.
  const std::vector<std::string> log = {Call("12-01-\x82"
                                             "7"),
                                        Call("12-01-87"), Activity()};
  WriteLog(log);
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  ASSERT_TRUE(
      Edit("12-01-\xc3\xa9"
           "7",
           "12-01-\xc3\xa9"
           "7",
           58));
  session().Type(kEnterKey);
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
}

}  // namespace
}  // namespace logsnip::e2e
