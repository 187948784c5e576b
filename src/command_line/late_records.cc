// SPDX-License-Identifier: MIT
#include "command_line/late_records.h"

#include <algorithm>

#include "command_line/leftover_names.h"
#include "errors/error_number.h"
#include "errors/step_runner.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// Rounds of catching up with a CALLERS file that grows while the job ends.
constexpr int kMostCatchUpRounds = 1000;

void RaiseIfFailed(ErrorNumber error) {
  if (error != ErrorNumber::kNone) Raise(error);
}

}  // namespace

// Copies what callers gained since it was last judged, round by round, because more can arrive
// during the copying. Returns nothing once a round finds no growth, else the reason for giving up.
std::optional<std::string> CatchUp(SplitProgress& progress, Folder& folder, SplitSoFar& split,
                                   RecordFile& saved, RecordFile& fresh) {
  StepRunner steps = StepRunner::Unhandled();
  RecordFile& callers = split.callers;
  for (int round = 0; round < kMostCatchUpRounds; ++round) {
    if (!folder.Names(split.callers_name, split.callers_handle)) {
      return "another file took its name while logsnip ran";
    }
    // Taken before RefreshLength, which replaces the length that the previous round worked with.
    const std::uint64_t old_length = callers.length();
    callers.RefreshLength();
    const std::uint64_t length = callers.length();
    if (length == old_length) return std::nullopt;
    if (length < old_length) return "it shrank while logsnip ran";
    // With records of 64 bytes, growth from 640 to 704 is one record; growth to 740 leaves 36
    // bytes over and stops here, before anything is copied.
    if (old_length % kRecordLength != 0 || (length - old_length) % kRecordLength != 0) {
      return "it grew by a part of a record while logsnip ran";
    }
    const int old_count = split.job.record_count;
    const int count = callers.RecordCount();
    int first = FirstRecordToJudge(callers, old_count);
    if (first == old_count) {
      // Dropped before; judged again below, and counted then.
      --(old_count <= split.job.cut_record ? split.saved_tally : split.new_tally)
            .dropped_triple_zero;
    }
    // A record up to the cut belongs to the saved file. With the cut at 10, `first` at 10 and 12
    // records now, record 10 is judged for the saved file, and 11 and 12 go on to the new callers.
    if (first <= split.job.cut_record) {
      CopyRange again{Copy::kSaved, first, first, split.saved_tally.kept + 1};
      CopyRecords(progress, steps, callers, &saved, again, split.saved_tally);
      ++first;
    }
    // Writing goes on behind the records already kept: with 7 kept, the next one becomes record 8.
    CopyRange more{Copy::kNewCallers, first, count, split.new_tally.kept + 1};
    CopyRecords(progress, steps, callers, &fresh, more, split.new_tally);
    split.job.record_count = count;
  }
  return "it kept growing while logsnip ran";
}

LateRecords LateRecordsOf(RecordFile& old_callers, int judged) {
  StepRunner steps = StepRunner::Unhandled();
  old_callers.RefreshLength();
  LateRecords late;
  // A length that ends within a record yields no bytes and `kept` 0; `partial` tells this from
  // having no late records.
  if (old_callers.length() % kRecordLength != 0) {
    late.partial = true;
    return late;
  }
  late.record_count = old_callers.RecordCount();
  if (late.record_count <= judged) return late;
  for (int index = FirstRecordToJudge(old_callers, judged); index <= late.record_count; ++index) {
    old_callers.Read(index);
    if (!KeepRecord(steps, old_callers, index)) continue;
    late.bytes.insert(late.bytes.end(), old_callers.buffer().begin(), old_callers.buffer().end());
    ++late.kept;
  }
  return late;
}

void AddLateRecords(Folder& folder, FileHandle handle, std::string* old_name, int pid, int records,
                    const LateRecords& late) {
  if (late.kept == 0) return;
  Disk& disk = folder.disk();
  std::uint64_t length = 0;
  RaiseIfFailed(disk.Size(handle, &length));
  // The name carries the length before the append. It is renamed and synced first, so that after
  // an interruption LateRecordsAdded can be given this offset and the records are not added twice.
  const std::string marked = OldCallersName(pid, records, length);
  RaiseIfFailed(disk.ReplaceInFolder(folder.handle(), *old_name, marked));
  *old_name = marked;
  folder.Sync();
  // Appending puts the records at the end as it is then, even if another process has written since
  // Size.
  RaiseIfFailed(disk.SetAppending(handle));
  RaiseIfFailed(disk.Append(handle, late.bytes));
  RaiseIfFailed(disk.Sync(handle));
}

bool LateRecordsAdded(Disk& disk, FileHandle handle, std::uint64_t offset,
                      const LateRecords& late) {
  std::uint64_t length = 0;
  RaiseIfFailed(disk.Size(handle, &length));
  // Besides ruling out a file too short to hold the records, this keeps the unsigned length -
  // offset below from wrapping.
  if (offset % kRecordLength != 0 || length < offset + late.bytes.size()) return false;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(length - offset));
  std::size_t count = 0;
  RaiseIfFailed(disk.ReadAt(handle, offset, tail, &count));
  // A read may return less than asked; the unread rest must not be compared.
  tail.resize(count);
  // Other records may have come in before the late ones, so each record boundary is tried. For 128
  // late bytes in a tail of 192, those are 0 and 64.
  for (std::size_t at = 0; at + late.bytes.size() <= tail.size(); at += kRecordLength) {
    if (std::equal(late.bytes.begin(), late.bytes.end(),
                   tail.begin() + static_cast<std::ptrdiff_t>(at))) {
      return true;
    }
  }
  return false;
}

}  // namespace logsnip
