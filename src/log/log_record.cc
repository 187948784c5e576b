// SPDX-License-Identifier: MIT
#include "log/log_record.h"

#include <algorithm>
#include <bit>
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

// The places of a record that hold `byte`: bit i set for byte i.
std::uint64_t PlacesOf(const LogRecord& record, char byte) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7F;
  // Gathers the top bits of the eight bytes of a word into its lowest byte.
  constexpr std::uint64_t kGather = 0x0102040810204080;
  std::uint64_t places = 0;
  for (std::size_t first = 0; first < record.size(); first += 8) {
    // Eight bytes as a word, byte j in bits 8j to 8j + 7 (one load on a
    // little-endian machine).
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, record.data() + first, sizeof word);
    } else {
      for (std::size_t j = 8; j-- > 0;) word = (word << 8) | record[first + j];
    }
    // The top bit of every byte that equals `byte`: a byte gets its top bit
    // from the sum only when it is not zero after the exclusive or, and no
    // sum carries into the next byte.
    const std::uint64_t differ = word ^ (kEachByte * static_cast<std::uint8_t>(byte));
    const std::uint64_t equal = ~(((differ & kLowSeven) + kLowSeven) | differ | kLowSeven);
    places |= (((equal >> 7) * kGather) >> 56) << first;
  }
  return places;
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
  // Where a "0" has others three and six places after it, the blanks
  // between are looked at; most records hold few zeros.
  const std::uint64_t zeros = PlacesOf(record, '0');
  for (std::uint64_t starts = zeros & (zeros >> 3) & (zeros >> 6); starts != 0;
       starts &= starts - 1) {
    const auto start = static_cast<std::size_t>(std::countr_zero(starts));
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
