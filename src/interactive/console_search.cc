// SPDX-License-Identifier: MIT
#include "interactive/console_search.h"

#include "interactive/console_progress.h"
#include "log/date_match.h"

namespace logsnip {

// Builds the key of the final date once, then searches with a test that compares records against
// it. The test borrows local objects, so it must not outlive this call.
SearchResult SearchForDate(Console& console, StepRunner& steps, RecordFile& callers,
                           int record_count, std::string_view final_date) {
  ConsoleProgress progress(console);
  const DateKeyText final_key(final_date);
  return FindCutRecord(progress, steps, callers, record_count, [&](const LogRecord& record) {
    return RecordHasFinalDate(steps, record, final_key);
  });
}

}  // namespace logsnip
