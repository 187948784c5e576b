// SPDX-License-Identifier: MIT
#include "log/kept_runs.h"

#include "log/keep_rule.h"

namespace logsnip {

// Walks the range through the keep rule and notes kept records by number only, copying no bytes.
// On a stop, `range.first` is the record not yet judged.
bool KeptRuns(SplitProgress& progress, const LogImage& log, CopyRange& range, CopyTally& tally,
              std::vector<RecordRun>& runs) {
  for (; range.first <= range.last; ++range.first) {
    const int index = range.first;
    progress.CopyRead(range.copy, range.next_output);
    if (progress.StopRequested()) return false;
    const LogRecord record = log.Record(index);
    if (JudgedByNext(record)) {
      const LogRecord next = log.Record(index + 1);
      if (!Kept(record, &next)) {
        ++tally.dropped_triple_zero;
        continue;
      }
    } else if (!Kept(record, nullptr)) {
      ++tally.dropped_filler;
      continue;
    }
    ++tally.kept;
    ++range.next_output;
    // Joins neighbours: kept records 4, 5 and 7 give the runs 4 to 5 and 7 to 7.
    if (!runs.empty() && runs.back().last == index - 1) {
      runs.back().last = index;
    } else {
      runs.push_back({index, index});
    }
  }
  return true;
}

}  // namespace logsnip
