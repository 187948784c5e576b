// SPDX-License-Identifier: MIT
#include "log/log_record.h"

#include <algorithm>
#include <cstddef>

#include "log/log_date.h"

namespace logsnip {

namespace {

constexpr std::string_view kOnAt = "on at";
constexpr std::string_view kTripleZero = "0  0  0";
constexpr std::size_t kDateOffset = 6;  // from the "o" of "on at" to the date

std::string_view Text(const LogRecord& record) {
  return {reinterpret_cast<const char*>(record.data()), record.size()};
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
  return Text(record).find(kTripleZero) != std::string_view::npos;
}

std::string_view RecordDate(const LogRecord& record) {
  // Positions count from 1: the date starts at P + 6, so at index P + 5.
  std::size_t start = static_cast<std::size_t>(OnAtPosition(record)) + kDateOffset - 1;
  std::string_view text = Text(record);
  if (start >= text.size()) return {};
  return text.substr(start, kDateLength);
}

}  // namespace logsnip
