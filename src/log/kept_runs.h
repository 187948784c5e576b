// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_KEPT_RUNS_H_
#define LOGSNIP_LOG_KEPT_RUNS_H_

#include <vector>

#include "log/log_image.h"
#include "log/log_split.h"
#include "log/split_progress.h"

namespace logsnip {

// Consecutive source records `first` to `last` that a copy keeps.
struct RecordRun {
  int first = 1;
  int last = 0;
};

// One copy over a log held in memory, as CopyRecords makes it but without
// writing: the source records of `range`, in order, each reported to
// `progress` and followed by its stop question, go through the keep rule
// of Kept (a filler record is dropped; a triple-zero record is kept only
// when the record after it in `log`, by number, is an on-at record).
// The kept records are added to `runs` as runs of consecutive records;
// `tally` counts as CopyRecords counts, and `range` advances as there.
// `log` holds 32767 records at most. Returns false when `progress` asked
// to stop.
bool KeptRuns(SplitProgress& progress, const LogImage& log, CopyRange& range, CopyTally& tally,
              std::vector<RecordRun>& runs);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_KEPT_RUNS_H_
