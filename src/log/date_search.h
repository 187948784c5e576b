// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_SEARCH_H_
#define LOGSNIP_LOG_DATE_SEARCH_H_

#include <functional>
#include <string_view>

#include "errors/step_runner.h"
#include "log/log_record.h"
#include "log/record_file.h"
#include "log/split_progress.h"

namespace logsnip {

// How the date search ended.
struct SearchResult {
  enum class Outcome : std::uint8_t {
    kFound,      // `cut_record` is the highest record with the final date
    kNotFound,   // "DATE NOT FOUND" is on the screen
    kAbandoned,  // Ctrl-C (or a break request) at a key poll
  };
  Outcome outcome;
  int cut_record = 0;
};

// Whether a record is the cut record (the scan stops at the first one).
// It runs its own steps, if any.
using CutTest = std::function<bool(const LogRecord& record)>;

// The scan of the CALLERS file from its last record back to record 1: each
// record read (line 230) is reported to `progress`, which is asked once per
// record whether to stop (line 240), and then tested (line 250); the first
// record that passes is the cut record. Failures go to `steps`.
SearchResult FindCutRecord(SplitProgress& progress, StepRunner& steps, RecordFile& callers,
                           int record_count, const CutTest& is_cut);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_SEARCH_H_
