// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_READER_H_
#define LOGSNIP_LOG_LOG_READER_H_

#include <cstdint>
#include <vector>

#include "errors/system_failure.h"
#include "log/disk.h"
#include "log/log_record.h"

namespace logsnip {

// The pieces in which a LogReader reads a log.
inline constexpr std::uint64_t kLogPiece = std::uint64_t{1024} * 1024;

// Whole records in `length` bytes, a partial last record counting as one.
std::int64_t RecordsIn(std::uint64_t length);

// A CALLERS log of any size read through an open handle, a piece of 1 MiB
// at a time, whatever its length: the memory it holds does not grow with
// the log. Record n (from 1) lies at bytes 64 * (n - 1) to 64 * n - 1;
// bytes past `length`, or past a shorter end that the file shrank to,
// read as zero. It owns no handle.
class LogReader {
 public:
  // A reader of the first `length` bytes of the file open as `handle` on
  // `disk`. Reads nothing yet.
  LogReader(Disk& disk, FileHandle handle, std::uint64_t length);

  // Whole records, a partial last one counting as one.
  std::int64_t RecordCount() const { return RecordsIn(length_); }
  // Puts record `number` (from 1) into `*record`, for a reader going
  // forward: a piece that does not hold it is followed by the one that
  // begins with it. Returns the disk's error, `*record` untouched.
  [[nodiscard]] SystemFailure Record(std::int64_t number, LogRecord* record) {
    return RecordAt(number, true, record);
  }
  // Puts record `number` into `*record`, for a reader going backward: a
  // piece that does not hold it is followed by the one that ends with it.
  // Returns the disk's error, `*record` untouched.
  [[nodiscard]] SystemFailure RecordBackward(std::int64_t number, LogRecord* record) {
    return RecordAt(number, false, record);
  }

 private:
  SystemFailure RecordAt(std::int64_t number, bool forward, LogRecord* record);
  // Reads the piece of the log from `start`, zeros past the end; returns
  // the disk's error.
  SystemFailure Load(std::uint64_t start);

  Disk* disk_;
  FileHandle handle_;
  std::uint64_t length_;
  std::vector<std::uint8_t> piece_;  // bytes piece_start_ on, up to length_
  std::uint64_t piece_start_ = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_READER_H_
