// SPDX-License-Identifier: MIT
#include "log/date_search.h"

namespace logsnip {

SearchResult FindCutRecord(SplitProgress& progress, StepRunner& steps, RecordFile& callers,
                           int record_count, const CutTest& is_cut) {
  steps.Run(Line::k210, [&] { progress.SearchStarted(); });
  // Line 220: the index runs from the last record down to 1.
  for (int index = record_count; index >= 1; --index) {
    steps.Run(Line::k230, [&] {
      callers.Read(index);
      progress.SearchRead(index);
    });
    bool abandoned = false;
    steps.Run(Line::k240, [&] { abandoned = progress.StopRequested(); });
    if (abandoned) return {SearchResult::Outcome::kAbandoned};
    // Line 250: the test; a match goes on to the split.
    if (is_cut(callers.buffer())) return {SearchResult::Outcome::kFound, index};
  }
  steps.Run(Line::k260, [&] { progress.SearchFoundNothing(); });
  return {SearchResult::Outcome::kNotFound};
}

}  // namespace logsnip
