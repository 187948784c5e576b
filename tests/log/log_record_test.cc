// SPDX-License-Identifier: MIT
#include "log/log_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip {
namespace {

// Writes `text` into the record from 1-based `position` on.
void Put(LogRecord& record, std::string_view text, int position) {
  // The text must fit, as nothing here checks it: position - 1 + text.size() may be at most 64.
  // "on at" at 60 fills bytes 60 to 64, the very end.
  for (std::size_t i = 0; i < text.size(); ++i) {
    record[static_cast<std::size_t>(position - 1) + i] = static_cast<std::uint8_t>(text[i]);
  }
}

// A record of `fill` bytes with `text` written from `position` on.
LogRecord RecordWith(std::string_view text, int position, std::uint8_t fill = '.') {
  LogRecord record;
  record.fill(fill);
  Put(record, text, position);
  return record;
}

TEST(LogRecordTest, FillerRecordsAreAllSpacesOrAllZeros) {
  LogRecord spaces;
  spaces.fill(' ');
  LogRecord zeros{};
  EXPECT_TRUE(IsFillerRecord(spaces));
  EXPECT_TRUE(IsFillerRecord(zeros));
  EXPECT_FALSE(IsOnAtRecord(spaces));
  EXPECT_FALSE(IsTripleZeroRecord(zeros));

  // Tries the first and the last byte, so a scan that leaves out either end is noticed.
  for (int position : {1, 64}) {
    LogRecord almost = spaces;
    almost[static_cast<std::size_t>(position - 1)] = 'x';
    EXPECT_FALSE(IsFillerRecord(almost)) << "63 spaces and one other byte at " << position;
  }
  // Spaces and zeros may not be mixed: the whole record must be one or the other.
  LogRecord mixed = spaces;
  mixed[10] = 0;
  EXPECT_FALSE(IsFillerRecord(mixed));
  LogRecord mostly_zero = zeros;
  mostly_zero[0] = ' ';
  EXPECT_FALSE(IsFillerRecord(mostly_zero));
}

TEST(LogRecordTest, OnAtIsFoundByExactBytesAnywhere) {
  // Positions count from 1, which leaves 0 free to mean that there is no "on at".
  EXPECT_EQ(OnAtPosition(RecordWith("on at", 1)), 1);
  EXPECT_EQ(OnAtPosition(RecordWith("on at", 60)), 60);
  EXPECT_TRUE(IsOnAtRecord(RecordWith("on at", 60)));
  EXPECT_EQ(OnAtPosition(RecordWith("ON AT", 10)), 0);
  EXPECT_FALSE(IsOnAtRecord(RecordWith("ON AT", 10)));
  EXPECT_FALSE(IsOnAtRecord(RecordWith("On at", 10)));
  EXPECT_FALSE(IsOnAtRecord(RecordWith("on  at", 10)));
  EXPECT_FALSE(IsOnAtRecord(RecordWith("on a", 61)));  // cut by the end of the record
  // The first occurrence from the left wins.
  LogRecord twice = RecordWith("on at", 30);
  // Written second but further left, so the answer must depend on the place in the record.
  Put(twice, "on at", 5);
  EXPECT_EQ(OnAtPosition(twice), 5);
}

TEST(LogRecordTest, TripleZeroIsAZeroTwoSpacesAZeroTwoSpacesAZero) {
  EXPECT_TRUE(IsTripleZeroRecord(RecordWith("0  0  0", 1)));
  // 58 is the last place where the seven bytes fit: they fill 58 to 64.
  EXPECT_TRUE(IsTripleZeroRecord(RecordWith("0  0  0", 58)));
  EXPECT_FALSE(IsTripleZeroRecord(RecordWith("0 0 0", 1)));
  // Six bytes from 59 reach the end of the record, so the closing zero has no room.
  EXPECT_FALSE(IsTripleZeroRecord(RecordWith("0  0  ", 59)));
  EXPECT_FALSE(
      IsTripleZeroRecord(RecordWith("0\0\0"
                                    "0\0\0"
                                    "0",
                                    1)));
  // A record can be an on-at record and a triple-zero record at once.
  LogRecord both = RecordWith("on at 01-02-93   0  0  0", 1);
  EXPECT_TRUE(IsOnAtRecord(both));
  EXPECT_TRUE(IsTripleZeroRecord(both));
}

TEST(LogRecordTest, TripleZeroIsFoundAtEveryPlaceAndOnlyWhole) {
  // Every place the seven bytes fit, on blanks and on zeros (the bytes the
  // pattern is made of), whole and with each byte changed in turn.
  constexpr std::string_view kTripleZero = "0  0  0";
  for (std::uint8_t fill : {std::uint8_t{' '}, std::uint8_t{'0'}, std::uint8_t{'.'}}) {
    for (int position = 1; position <= 58; ++position) {
      EXPECT_TRUE(IsTripleZeroRecord(RecordWith(kTripleZero, position, fill)))
          << "at " << position << " on '" << fill << "'";
      for (std::size_t changed = 0; changed < kTripleZero.size(); ++changed) {
        std::string near_miss(kTripleZero);
        // Swaps a zero for a space and the reverse, so the near miss is still made of the
        // pattern's own bytes and may run into an equal fill around it.
        near_miss[changed] = near_miss[changed] == '0' ? ' ' : '0';
        const LogRecord record = RecordWith(near_miss, position, fill);
        const std::string_view text(reinterpret_cast<const char*>(record.data()), record.size());
        // The expected answer comes from a plain search of the finished record rather than a fixed
        // false, so the check holds whatever the changed byte forms together with the fill.
        EXPECT_EQ(IsTripleZeroRecord(record), text.find(kTripleZero) != std::string_view::npos)
            << "at " << position << " on '" << fill << "', byte " << changed << " changed";
      }
    }
  }
}

TEST(LogRecordTest, TheRecordDateStartsSixPositionsAfterTheFirstOnAt) {
  struct Case {
    int on_at;  // position of "on at", 0 for none
    std::string date;
  };
  // A record whose byte at position p is the letter 'A' + (p - 1) % 26.
  auto lettered = [] {
    LogRecord record;
    for (std::size_t i = 0; i < record.size(); ++i) {
      record[i] = static_cast<std::uint8_t>('A' + i % 26);
    }
    return record;
  };
  // Builds the expected date from the lettered record, with both ends included and counted from 1.
  auto positions = [&](int from, int to) {
    std::string text;
    LogRecord record = lettered();
    for (int p = from; p <= to; ++p)
      text += static_cast<char>(record[static_cast<std::size_t>(p - 1)]);
    return text;
  };
  // The date is up to eight bytes starting at on_at + 6. For 1 that is 7 to 14; for 52 it would be
  // 58 to 65, so the end of the record cuts it to seven bytes; for 58 only byte 64 is left, and
  // from 59 on nothing is. Without an "on at" the position counts as 0, which gives 6 to 13.
  const std::vector<Case> cases = {
      {1, positions(7, 14)},
      {52, positions(58, 64)},
      {53, positions(59, 64)},
      {54, positions(60, 64)},
      {58, positions(64, 64)},
      {59, ""},
      {60, ""},
      {0, positions(6, 13)},
  };
  for (const Case& c : cases) {
    LogRecord record = lettered();
    // Covers on_at to on_at + 4 only, so the date bytes from on_at + 6 on keep their letters.
    if (c.on_at != 0) Put(record, "on at", c.on_at);
    // Confirms the premise of the case first. The fill is all capitals, so it cannot contain an
    // "on at" of its own.
    ASSERT_EQ(OnAtPosition(record), c.on_at);
    EXPECT_EQ(RecordDate(record), c.date) << "on at at " << c.on_at;
  }
}

TEST(LogRecordTest, TheRecordDateKeepsEveryByteValue) {
  LogRecord record = RecordWith("on at", 1, 0);
  // With "on at" at 1 the date is bytes 7 to 14, so indexes 6 and 13 are its first and last byte.
  record[6] = 0xFF;
  record[13] = 0x80;
  std::string_view date = RecordDate(record);
  // Stops the test on a wrong length, since the lines below index up to 7.
  ASSERT_EQ(date.size(), 8u);
  EXPECT_EQ(static_cast<std::uint8_t>(date[0]), 0xFF);
  // A zero byte inside the date must not end it as it would a C string.
  EXPECT_EQ(date[1], '\0');
  EXPECT_EQ(static_cast<std::uint8_t>(date[7]), 0x80);
}

}  // namespace
}  // namespace logsnip
