// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_SEARCH_H_
#define LOGSNIP_LOG_DATE_SEARCH_H_

#include <cstdint>
#include <functional>

#include "errors/error_number.h"
#include "errors/system_failure.h"
#include "log/log_reader.h"
#include "log/log_record.h"
#include "log/record_file.h"

namespace logsnip {

// Where the search reads its records: by number, from the last one back.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Puts record `number` (from 1) into `*record`. Returns the failure,
  // `*record` untouched, ok() on success.
  [[nodiscard]] virtual SystemFailure ReadRecord(std::int64_t number, LogRecord* record) = 0;
};

// A RecordFile as a record source, with its rules of record numbers (a
// number above 32767 inside the file is kOverflow; see RecordFile::Read).
// For a log of up to 32767 records read in one piece.
class RecordFileSource final : public RecordSource {
 public:
  explicit RecordFileSource(RecordFile& file) : file_(file) {}
  // Reads record `number` into the file's buffer and copies it to
  // `*record`; returns what RecordFile::Read returns.
  [[nodiscard]] SystemFailure ReadRecord(std::int64_t number, LogRecord* record) override;

 private:
  RecordFile& file_;
};

// A LogReader as a record source: a log of any size, read backward a
// piece at a time (LogReader::RecordBackward).
class LogReaderSource final : public RecordSource {
 public:
  explicit LogReaderSource(LogReader& log) : log_(log) {}
  // Returns what LogReader::RecordBackward returns.
  [[nodiscard]] SystemFailure ReadRecord(std::int64_t number, LogRecord* record) override {
    return log_.RecordBackward(number, record);
  }

 private:
  LogReader& log_;
};

// Whether a record is the cut record (the search stops at the first one).
// The interactive form's test runs its own steps.
using CutTest = std::function<bool(const LogRecord& record)>;

// What a search does at each record between reading and testing it.
enum class SearchStep : std::uint8_t {
  kGoOn,  // test the record
  kStop,  // stop the search: it was asked to
  kFail,  // end the search with the failure of the read
};

// Sees each record of a search: the interactive form's steps (the read
// and its number shown at line 230, the key poll at 240), the command
// line's progress and signals.
class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  // Record `number` has been read (`failure` ok()), or its read failed
  // with `failure`. kGoOn tests the record as the search holds it (after a
  // failed read, the record read before it; zeros at first).
  virtual SearchStep AtRecord(std::int64_t number, const SystemFailure& failure) = 0;
};

// How a search ended.
struct CutSearch {
  enum class Outcome : std::uint8_t {
    kFound,     // `cut_record` is the first record from the end that passed
    kNotFound,  // no record passed
    kStopped,   // the observer stopped it
    kFailed,    // reading record `failed_record` failed with `failure`
  };
  Outcome outcome = Outcome::kNotFound;
  std::int64_t cut_record = 0;
  SystemFailure failure = {};
  std::int64_t failed_record = 0;

  friend bool operator==(const CutSearch&, const CutSearch&) = default;
};

// The search for the cut, both forms' one: the records of `source` from
// `record_count` back to 1, each read, shown to `observer` (when given),
// then tested with `is_cut`; the first record that passes is the cut.
// Without an observer a failed read ends the search (kFailed). Never
// raises of its own.
[[nodiscard]] CutSearch SearchForCut(RecordSource& source, std::int64_t record_count,
                                     const CutTest& is_cut, SearchObserver* observer = nullptr);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_SEARCH_H_
