// SPDX-License-Identifier: MIT
#include "interactive/console_search.h"

#include "interactive/console_progress.h"
#include "interactive/search_steps.h"

namespace logsnip {

// Joins the console to the search steps: ConsoleProgress shows the search and polls for a stop,
// while the lambda tests a record's date under `steps`.
SearchResult SearchForDate(Console& console, StepRunner& steps, RecordFile& callers,
                           int record_count, const FinalDate& final_date) {
  ConsoleProgress progress(console);
  return FindCutRecord(progress, steps, callers, record_count, [&](const LogRecord& record) {
    return TestRecordDate(steps, record, final_date);
  });
}

}  // namespace logsnip
