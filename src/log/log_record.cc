// SPDX-License-Identifier: MIT
#include "log/log_record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "log/log_date.h"

namespace logsnip {

namespace {

constexpr std::string_view kOnAt = "on at";
constexpr std::string_view kTripleZero = "0  0  0";
constexpr std::size_t kDateOffset = 6;  // from the "o" of "on at" to the date

std::string_view Text(const LogRecord& record) {
  return {reinterpret_cast<const char*>(record.data()), record.size()};
}

// Eight bytes of a record, in the order of the machine's words.
using Word = std::uint64_t;

Word WordAt(const LogRecord& record, std::size_t at) {
  Word word = 0;
  std::memcpy(&word, record.data() + at, sizeof word);
  return word;
}

// The top bit of every byte of `word` that equals `byte`, and nothing else:
// a byte gets its top bit from the sum only when it is not zero after the
// exclusive or, and no sum carries into the next byte.
Word BytesEqual(Word word, char byte) {
  constexpr Word kEachByte = 0x0101010101010101;
  constexpr Word kLowSeven = 0x7F7F7F7F7F7F7F7F;
  const Word differ = word ^ (kEachByte * static_cast<std::uint8_t>(byte));
  return ~(((differ & kLowSeven) + kLowSeven) | differ | kLowSeven);
}

}  // namespace

bool IsFillerRecord(const LogRecord& record) {
  const std::uint8_t first = record[0];
  return (first == ' ' || first == 0) &&
         std::all_of(record.begin(), record.end(), [first](std::uint8_t b) { return b == first; });
}

int OnAtPosition(const LogRecord& record) {
  std::size_t at = Text(record).find(kOnAt);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool IsOnAtRecord(const LogRecord& record) {
  return OnAtPosition(record) != 0;
}

bool IsTripleZeroRecord(const LogRecord& record) {
  // Eight starting places at a time, one in each byte of a word: the words
  // that begin 0, 3 and 6 bytes after them must all hold "0" in that byte,
  // and the words 1, 2, 4 and 5 bytes after them blanks. Most records hold
  // few zeros, so the blanks are looked at only where the zeros are.
  std::size_t start = 0;
  for (; start + kTripleZero.size() - 1 + sizeof(Word) <= record.size(); start += sizeof(Word)) {
    const Word zeros = BytesEqual(WordAt(record, start), '0') &
                       BytesEqual(WordAt(record, start + 3), '0') &
                       BytesEqual(WordAt(record, start + 6), '0');
    if (zeros != 0 &&
        (zeros & BytesEqual(WordAt(record, start + 1), ' ') &
         BytesEqual(WordAt(record, start + 2), ' ') & BytesEqual(WordAt(record, start + 4), ' ') &
         BytesEqual(WordAt(record, start + 5), ' ')) != 0) {
      return true;
    }
  }
  // The last starting places, one by one.
  for (; start + kTripleZero.size() <= record.size(); ++start) {
    if (Text(record).substr(start, kTripleZero.size()) == kTripleZero) return true;
  }
  return false;
}

std::string_view RecordDate(const LogRecord& record) {
  // Positions count from 1: the date starts at P + 6, so at index P + 5.
  std::size_t start = static_cast<std::size_t>(OnAtPosition(record)) + kDateOffset - 1;
  std::string_view text = Text(record);
  if (start >= text.size()) return {};
  return text.substr(start, kDateLength);
}

}  // namespace logsnip
