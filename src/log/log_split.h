// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_SPLIT_H_
#define LOGSNIP_LOG_LOG_SPLIT_H_

#include <cstdint>

#include "errors/step_runner.h"
#include "log/drives.h"
#include "log/name_field.h"
#include "log/open_files.h"
#include "log/split_progress.h"

namespace logsnip {

// What the split needs to know of the run.
struct SplitJob {
  NameField saved_name;  // the saved CALLERS file's name, parsed where it was checked
  int record_count = 0;  // records of the CALLERS file (file 1)
  int cut_record = 0;    // the last record that goes to the saved file
};

// What the keep rule made of the source records of one copy.
struct CopyTally {
  std::int64_t kept = 0;
  std::int64_t dropped_filler = 0;
  std::int64_t dropped_triple_zero = 0;  // not followed by an on-at record
};

// One copy's stretch of source records and where its output stands.
struct CopyRange {
  Copy copy;
  int first = 1;        // the first source record to read
  int last = 0;         // the last one (none when below `first`)
  int next_output = 1;  // the output record number of the next kept record
};

// The keep rule (Kept) over a RecordFile: a filler record is dropped; a triple-zero record is kept
// only when the source record after it, by number, is an on-at record (the
// look-ahead, line 800, which leaves the source buffer on the record at
// `index` when it keeps it). Every other record is kept. Raises what
// reading the source raises.
bool KeepRecord(StepRunner& steps, RecordFile& source, int index, CopyTally* tally = nullptr);

// Where the keep rule takes up again once records have been added after
// record `last_judged`, the last one it judged: at that record itself when
// it is a triple-zero record, which was dropped for want of a record after
// it, else at the next one. Reads record `last_judged` (for a number above
// 0) and raises what reading the source raises.
int FirstRecordToJudge(RecordFile& source, int last_judged);

// One copy: reads the source records of `range` in order, each reported to
// `progress` and followed by its stop question (line 360 or 430), applies
// the keep rule (370, 440) and writes each kept record to `target` (380
// and 390, or 450 and 460) under the next output number; a null `target`
// decides without writing. Counts into `tally` and advances `range`.
// Returns false when `progress` asked to stop.
bool CopyRecords(SplitProgress& progress, StepRunner& steps, RecordFile& source, RecordFile* target,
                 CopyRange& range, CopyTally& tally);

// Both copies of a split at `job.cut_record` into `saved` and `new_callers`
// (null: decide only), each under its heading (lines 330 and 410). Returns
// false when `progress` asked to stop.
bool CopyBoth(SplitProgress& progress, StepRunner& steps, RecordFile& source, RecordFile* saved,
              RecordFile* new_callers, const SplitJob& job, CopyTally& saved_tally,
              CopyTally& new_tally);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_SPLIT_H_
