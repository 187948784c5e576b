// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_SPLIT_STEPS_H_
#define LOGSNIP_INTERACTIVE_SPLIT_STEPS_H_

#include "errors/step_runner.h"
#include "log/log_split.h"
#include "log/record_file.h"
#include "log/split_progress.h"

namespace logsnip {

// The keep rule (Kept) over a RecordFile as steps: a filler record is
// dropped; a triple-zero record is kept only when the source record after
// it, by number, is an on-at record (the look-ahead, line 800, which
// leaves the source buffer on the record at `index` when it keeps it).
// Every other record is kept. A failed read goes to `steps`, the record
// dropped.
bool KeepRecord(StepRunner& steps, RecordFile& source, int index, CopyTally* tally = nullptr);

// One copy: reads the source records of `range` in order, each reported to
// `progress` and followed by its stop question (line 360 or 430), applies
// the keep rule (370, 440) and writes each kept record to `target` (380
// and 390, or 450 and 460) under the next output number; a null `target`
// decides without writing. Counts into `tally` and advances `range`.
// Returns false when `progress` asked to stop. Failures go to `steps`.
bool CopyRecords(SplitProgress& progress, StepRunner& steps, RecordFile& source, RecordFile* target,
                 CopyRange& range, CopyTally& tally);

// Both copies of a split at `job.cut_record` into `saved` and `new_callers`
// (null: decide only), each under its heading (lines 330 and 410). Returns
// false when `progress` asked to stop.
bool CopyBoth(SplitProgress& progress, StepRunner& steps, RecordFile& source, RecordFile* saved,
              RecordFile* new_callers, const SplitJob& job, CopyTally& saved_tally,
              CopyTally& new_tally);

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_SPLIT_STEPS_H_
