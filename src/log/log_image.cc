// SPDX-License-Identifier: MIT
#include "log/log_image.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace logsnip {
namespace {

std::size_t StartOf(int number) {
  return static_cast<std::size_t>(number - 1) * kRecordLength;
}

}  // namespace

int LogImage::RecordCount() const {
  // Rounds up: 130 bytes give (130 + 63) / 64 = 3 records.
  const std::size_t count = (bytes_.size() + kRecordLength - 1) / kRecordLength;
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

LogRecord LogImage::Record(int number) const {
  LogRecord record{};
  const std::size_t start = StartOf(number);
  // Checked first, since the unsigned subtraction below would wrap for a start past the end.
  if (start < bytes_.size()) {
    const std::size_t length = std::min<std::size_t>(kRecordLength, bytes_.size() - start);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), length, record.begin());
  }
  return record;
}

bool LogImage::IsWhole(int number) const {
  // Without the test for 1, record 0 would pass: its start wraps around and adding 64 gives 0.
  return number >= 1 && StartOf(number) + kRecordLength <= bytes_.size();
}

std::span<const std::uint8_t> LogImage::Records(int first, int last) const {
  // Records 2 to 3 are the 128 bytes from offset 64.
  return bytes_.subspan(StartOf(first), StartOf(last + 1) - StartOf(first));
}

}  // namespace logsnip
