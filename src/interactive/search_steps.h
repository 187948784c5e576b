// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_SEARCH_STEPS_H_
#define LOGSNIP_INTERACTIVE_SEARCH_STEPS_H_

#include <optional>
#include <string_view>

#include "errors/step_runner.h"
#include "log/date_check.h"
#include "log/date_search.h"
#include "log/log_record.h"
#include "log/record_file.h"
#include "log/split_progress.h"

namespace logsnip {

// The date check of a typed text, each test of DateRules a step of its
// line (540 to 580) under `steps`: the final date when every test passes,
// nothing when one fails or its step was abandoned.
std::optional<FinalDate> CheckTypedDate(StepRunner& steps, std::string_view typed);

// The date test of one record, its steps under lines 700 (the record's
// date) and 710 (the keys compared); line 720: no match.
bool TestRecordDate(StepRunner& steps, const LogRecord& record, const FinalDate& final_date);

// How the interactive search ended.
struct SearchResult {
  enum class Outcome : std::uint8_t {
    kFound,      // `cut_record` is the highest record with the final date
    kNotFound,   // "DATE NOT FOUND" is on the screen
    kAbandoned,  // Ctrl-C (or a break request) at a key poll
  };
  Outcome outcome;
  int cut_record = 0;
};

// The search (SearchForCut) of the CALLERS file from its last record back
// to record 1 as the interactive form's steps: the heading (line 210),
// each record read and its number reported to `progress` (line 230), the
// stop question (240), the test `is_cut` (250, which runs its own steps),
// DATE NOT FOUND (260). Failures go to `steps`; a failed read that the
// handler carries on from is tested as the record before it.
SearchResult FindCutRecord(SplitProgress& progress, StepRunner& steps, RecordFile& callers,
                           int record_count, const CutTest& is_cut);

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_SEARCH_STEPS_H_
