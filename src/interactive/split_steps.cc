// SPDX-License-Identifier: MIT
#include "interactive/split_steps.h"

#include "errors/program_error.h"
#include "log/keep_rule.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// The line numbers of one copy's steps.
struct CopyLines {
  Line read;    // read the source record, show the number, ask whether to stop
  Line filter;  // the keep rule
  Line set;     // set the output record
  Line write;   // write it
};

// Any copy other than kSaved takes the second copy's line numbers.
CopyLines LinesOf(Copy copy) {
  if (copy == Copy::kSaved) return {Line::k360, Line::k370, Line::k380, Line::k390};
  return {Line::k430, Line::k440, Line::k450, Line::k460};
}

}  // namespace

// Expects the source buffer to hold record `index` already, as CopyRecords leaves it.
bool KeepRecord(StepRunner& steps, RecordFile& source, int index, CopyTally* tally) {
  if (!JudgedByNext(source.buffer())) {
    const bool keep = Kept(source.buffer(), nullptr);
    if (!keep && tally != nullptr) ++tally->dropped_filler;
    return keep;
  }
  bool keep = false;
  steps.Run(Line::k800, [&] {
    // Copied out first, because reading the next record replaces the buffer's contents.
    const LogRecord record = source.buffer();
    RaiseIfFailed(source.Read(index + 1));
    keep = Kept(record, &source.buffer());
    // The look-ahead left the next record in the buffer; CopyRecords copies its output from there,
    // so the kept record is read again.
    if (keep) RaiseIfFailed(source.Read(index));
  });
  if (!keep && tally != nullptr) ++tally->dropped_triple_zero;
  return keep;
}

bool CopyRecords(SplitProgress& progress, StepRunner& steps, RecordFile& source, RecordFile* target,
                 CopyRange& range, CopyTally& tally) {
  const CopyLines lines = LinesOf(range.copy);
  // Counts in the caller's `range`, so after a stop `range.first` is still the record at which the
  // copy stopped.
  for (; range.first <= range.last; ++range.first) {
    const int index = range.first;
    bool abandoned = false;
    steps.Run(lines.read, [&] {
      RaiseIfFailed(source.Read(index));
      progress.CopyRead(range.copy, range.next_output);
      abandoned = progress.StopRequested();
    });
    // Tested outside the step, since a return inside the lambda would leave only the lambda.
    if (abandoned) return false;
    bool keep = false;
    steps.Run(lines.filter, [&] { keep = KeepRecord(steps, source, index, &tally); });
    if (!keep) continue;
    ++tally.kept;
    // Without a target the output number still advances, so the progress shows the same numbers as
    // a copy that writes.
    if (target == nullptr) {
      ++range.next_output;
      continue;
    }
    steps.Run(lines.set, [&] { target->buffer() = source.buffer(); });
    steps.Run(lines.write, [&] {
      RaiseIfFailed(target->Write(range.next_output));
      // Comes after the write, so a write that raises does not use up its output number.
      ++range.next_output;
    });
  }
  return true;
}

bool CopyBoth(SplitProgress& progress, StepRunner& steps, RecordFile& source, RecordFile* saved,
              RecordFile* new_callers, const SplitJob& job, CopyTally& saved_tally,
              CopyTally& new_tally) {
  steps.Run(Line::k330, [&] { progress.CopyStarted(Copy::kSaved); });
  // Line 340: the new file starts after the cut record.
  CopyRange first{Copy::kSaved, 1, job.cut_record};
  if (!CopyRecords(progress, steps, source, saved, first, saved_tally)) return false;
  steps.Run(Line::k410, [&] { progress.CopyStarted(Copy::kNewCallers); });
  // With a cut at 40 of 100 records, the first copy takes 1 to 40 and this one 41 to 100. A cut at
  // 100 gives 101 to 100, and the loop runs no round.
  CopyRange second{Copy::kNewCallers, job.cut_record + 1, job.record_count};
  return CopyRecords(progress, steps, source, new_callers, second, new_tally);
}

}  // namespace logsnip
