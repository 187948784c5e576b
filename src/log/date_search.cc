// SPDX-License-Identifier: MIT
#include "log/date_search.h"

#include <utility>

namespace logsnip {

// Looks for the cut from the last record back to the first, and lets a RecordFile serve as the
// source of those records. Each round reads a record, lets the observer choose the step, and only
// then tests it. The rounds share one record, so a test that follows a failed read sees what an
// earlier round left there.
SystemFailure RecordFileSource::ReadRecord(std::int64_t number, LogRecord* record) {
  // A number beyond what an int holds lies past any record number.
  const int in_file =
      number > kMaxRecordNumber + std::int64_t{1} ? kMaxRecordNumber + 1 : static_cast<int>(number);
  if (SystemFailure error = file_.Read(in_file); !error.ok()) return error;
  *record = file_.buffer();
  return {};
}

CutSearch SearchForCut(RecordSource& source, std::int64_t record_count, const CutTest& is_cut,
                       SearchObserver* observer) {
  LogRecord record{};
  for (std::int64_t index = record_count; index >= 1; --index) {
    SystemFailure failure = source.ReadRecord(index, &record);
    SearchStep step = failure.ok() ? SearchStep::kGoOn : SearchStep::kFail;
    if (observer != nullptr) step = observer->AtRecord(index, failure);
    if (step == SearchStep::kStop) return {CutSearch::Outcome::kStopped};
    if (step == SearchStep::kFail)
      return {CutSearch::Outcome::kFailed, 0, std::move(failure), index};
    if (is_cut(record)) return {CutSearch::Outcome::kFound, index};
  }
  // Also the result for a count of 0, when nothing is read.
  return {CutSearch::Outcome::kNotFound};
}

}  // namespace logsnip
