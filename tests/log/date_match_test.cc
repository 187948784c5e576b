// SPDX-License-Identifier: MIT
#include "log/date_match.h"

#include <gtest/gtest.h>

#include <string>

#include "log/date_key.h"

namespace logsnip {
namespace {

FinalDate Checked(std::string_view typed) {
  return CheckFinalDate(typed).value();
}

LogRecord RecordOf(std::string_view text) {
  LogRecord record;
  record.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), record.size()), record.begin());
  return record;
}

TEST(DateKeyTest, IsTheLastTwoCharactersThenTheFirstFive) {
  EXPECT_EQ(DateKey("12-31-87"), "8712-31");
  EXPECT_EQ(DateKey("1234567"), "6712345");
  EXPECT_EQ(DateKey("abc"), "bcabc");
  EXPECT_EQ(DateKey("a"), "aa");
  EXPECT_EQ(DateKey(""), "");
}

TEST(DateKeyTest, IsKeyOfTellsWhatComparingTheTwoKeysTells) {
  // Texts of every length up to a whole date, among them pairs of
  // different lengths with one key ("01-15-8" and "01-15--8", "05-14" and
  // "05-14-14").
  const std::string texts[] = {"12-31-87", "01-15-8", "01-15--8", "05-14", "05-14-14",
                               "1234567",  "1234",    "abc",      "a",     ""};
  for (const std::string& key_text : texts) {
    const DateKeyText key(key_text);
    for (const std::string& text : texts) {
      EXPECT_EQ(key.IsKeyOf(text), DateKeyText(text) == key)
          << "key of \"" << key_text << "\", text \"" << text << "\"";
    }
  }
  EXPECT_TRUE(DateKeyText("01-15--8").IsKeyOf("01-15-8"));
  EXPECT_TRUE(DateKeyText("05-14-14").IsKeyOf("05-14"));
}

struct MatchCase {
  std::string record;
  bool matches;
};

class RecordHasFinalDateTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RecordHasFinalDateTest, ComparesAllButTheSixthCharacter) {
  EXPECT_EQ(RecordHasFinalDate(RecordOf(GetParam().record), Checked("01-15-87")),
            GetParam().matches)
      << GetParam().record;
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordHasFinalDateTest,
    ::testing::Values(MatchCase{"JOHN on at 01-15-87 10:00", true},
                      MatchCase{"JOHN on at 01-15/87 10:00", true},
                      MatchCase{"JOHN on at 01-15-88 10:00", false},
                      MatchCase{"JOHN on at 01-16-87 10:00", false},
                      // Without "on at" the date is positions 6 to 13.
                      MatchCase{"ABCDE01-15x87", true}, MatchCase{"ABCD01-15-87", false},
                      // Only the first "on at" counts.
                      MatchCase{"X on at 02-01-87 Y on at 01-15-87", false},
                      // "on at" at position 52: the 7 characters 58 to 64.
                      MatchCase{std::string(51, ' ') + "on at 01-15-8", false},
                      MatchCase{std::string(51, ' ') + "on at 7-15-87", false}));

TEST(SevenCharacterRecordDateTest, MatchesAFinalDateWithTheSameKey) {
  // Record date "01-15-8" has the key "-801-15"; a final date with the same
  // key is "01-15--8".
  EXPECT_TRUE(
      RecordHasFinalDate(RecordOf(std::string(51, ' ') + "on at 01-15-8"), Checked("01-15--8")));
}

TEST(FiveCharacterRecordDateTest, MatchesTheFinalDateWhoseYearIsItsLastTwoCharacters) {
  // Record date "05-14" has the key "1405-14", as "05-14-14" has; no other
  // year matches it.
  const LogRecord record = RecordOf(std::string(53, ' ') + "on at 05-14");
  EXPECT_TRUE(RecordHasFinalDate(record, Checked("05-14-14")));
  EXPECT_FALSE(RecordHasFinalDate(record, Checked("05-14-87")));
}

}  // namespace
}  // namespace logsnip
