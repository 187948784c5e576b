// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_READER_H_
#define LOGSNIP_LOG_LOG_READER_H_

#include <cstdint>
#include <cstring>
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
  // `disk`, in pieces of `piece` bytes (a whole number of records, at
  // least one). Reads nothing yet.
  LogReader(Disk& disk, FileHandle handle, std::uint64_t length, std::uint64_t piece = kLogPiece);

  // Whole records, a partial last one counting as one.
  std::int64_t RecordCount() const { return RecordsIn(length_); }
  // Puts record `number` (from 1) into `*record`, for a reader going
  // forward: a piece that does not hold it is followed by the one that
  // begins with it. Returns the disk's error, `*record` untouched.
  [[nodiscard]] SystemFailure Record(std::int64_t number, LogRecord* record) {
    if (CopyHeld(number, record)) return {};
    return RecordAt(number, Placement::kStartingThere, record);
  }
  // Puts record `number` into `*record`, for a reader going backward: a
  // piece that does not hold it is followed by the one that ends with it.
  // Returns the disk's error, `*record` untouched.
  [[nodiscard]] SystemFailure RecordBackward(std::int64_t number, LogRecord* record) {
    if (CopyHeld(number, record)) return {};
    return RecordAt(number, Placement::kEndingThere, record);
  }
  // Puts record `number` into `*record`, for a reader that goes either
  // way: a piece that does not hold it is followed by the piece of the
  // log, counted in whole pieces from its first byte, that does. Returns
  // the disk's error, `*record` untouched.
  [[nodiscard]] SystemFailure RecordEitherWay(std::int64_t number, LogRecord* record) {
    if (CopyHeld(number, record)) return {};
    return RecordAt(number, Placement::kAligned, record);
  }

 private:
  // Where the piece that a record missing from the one held lies.
  enum class Placement : std::uint8_t {
    kStartingThere,  // from the record on
    kEndingThere,    // up to the record's end
    kAligned,        // the whole piece, counted from the log's first byte, that holds it
  };
  // Copies record `number` into `*record` when the piece held has the
  // whole of it; false, `*record` untouched, otherwise. The way of every
  // read but the first of each piece.
  bool CopyHeld(std::int64_t number, LogRecord* record) const {
    if (number < 1) return false;
    const std::uint64_t start = static_cast<std::uint64_t>(number - 1) * kRecordLength;
    if (start < piece_start_ || start + kRecordLength > piece_start_ + piece_.size()) return false;
    std::memcpy(record->data(), piece_.data() + (start - piece_start_), kRecordLength);
    return true;
  }
  SystemFailure RecordAt(std::int64_t number, Placement placement, LogRecord* record);
  // Reads the piece of the log from `start`, zeros past the end; returns
  // the disk's error.
  SystemFailure Load(std::uint64_t start);

  Disk* disk_;
  FileHandle handle_;
  std::uint64_t length_;
  std::uint64_t piece_size_;
  std::vector<std::uint8_t> piece_;  // bytes piece_start_ on, up to length_
  std::uint64_t piece_start_ = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_READER_H_
