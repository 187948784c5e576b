// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
#define LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/folder.h"
#include "log/log_split.h"
#include "log/record_file.h"
#include "log/split_progress.h"

namespace logsnip {

// The split as far as the job has taken it: the CALLERS file, its name in
// its folder and its handle, how many of its records were read and where
// the cut lies, and what the keep rule made of them for each output.
struct SplitSoFar {
  RecordFile callers;
  FileHandle callers_handle;
  std::string callers_name;
  SplitJob job;
  CopyTally saved_tally;
  CopyTally new_tally;
};

// Copies the records appended to the CALLERS file since it was read into
// the outputs, as if the split had read the longer file, until it stops
// growing. Returns why the CALLERS file cannot be replaced (it shrank,
// another file took its name in `folder`, it grew by a part of a record,
// it kept growing), or nothing. Raises the disk's error.
std::optional<std::string> CatchUp(SplitProgress& progress, Folder& folder, SplitSoFar& split,
                                   RecordFile& saved, RecordFile& fresh);

// The records that a file of records gained after its first `judged`
// ones, which the new CALLERS file holds already: the whole ones that the
// keep rule keeps (the last judged one judged again, now that records
// follow it), in order, as the bytes to append.
struct LateRecords {
  std::vector<std::uint8_t> bytes;
  int kept = 0;
  int record_count = 0;  // whole records of the file now
  bool partial = false;  // it ends in a part of a record: nothing taken
};

// The late records of `old_callers` after its first `judged` records, its
// length read again first. Raises the disk's error.
LateRecords LateRecordsOf(RecordFile& old_callers, int judged);

// Adds `late` to the new CALLERS file open for writing as `handle` in
// `folder`, in one write at its end as it is then (after whatever other
// writers put there), and syncs it. The old callers has the name
// `*old_name` there, of the job's own (OldCallersName of `pid` and
// `records`, the records the new file held at the rename): it is first
// changed to say where in the new file the records go, the new file's
// length then, and made durable, so that a run after a crash can tell with
// LateRecordsAdded whether they are in; `*old_name` gets the name it has
// now. Raises the disk's error.
void AddLateRecords(Folder& folder, FileHandle handle, std::string* old_name, int pid, int records,
                    const LateRecords& late);

// Whether the CALLERS file open for reading as `handle` holds `late` at
// some offset of whole records from `offset` on. Raises the disk's error.
bool LateRecordsAdded(Disk& disk, FileHandle handle, std::uint64_t offset, const LateRecords& late);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
