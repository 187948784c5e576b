// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_IMAGE_H_
#define LOGSNIP_LOG_LOG_IMAGE_H_

#include <cstdint>
#include <span>

#include "log/log_record.h"

namespace logsnip {

// The bytes of a CALLERS file held in memory, read as its records, as a
// RecordFile reads them: record n (from 1) lies at bytes 64 * (n - 1) to
// 64 * n - 1, and bytes past the end read as zero. It looks at the bytes
// where they lie and owns none of them.
class LogImage {
 public:
  explicit LogImage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Whole records, a partial last record counting as one.
  int RecordCount() const;
  // Record `number` (from 1): 64 zero bytes past the end, a partial last
  // record completed with zeros.
  LogRecord Record(int number) const;
  // Whether record `number` lies whole within the bytes.
  bool IsWhole(int number) const;
  // The bytes of records `first` to `last`, where they lie; each of them
  // must lie whole within the bytes.
  std::span<const std::uint8_t> Records(int first, int last) const;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_IMAGE_H_
