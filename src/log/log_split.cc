// SPDX-License-Identifier: MIT
#include "log/log_split.h"

#include "log/callers_names.h"
#include "log/log_record.h"
#include "log/name_field.h"
#include "log/rename_probe.h"

namespace logsnip {
namespace {

// The keep rule: filler records are dropped; a triple-zero record is kept
// only when the source record after it, by number, is an on-at record. The
// look-ahead leaves the source buffer holding the record at `index` when
// it keeps it.
bool KeepRecord(StepRunner& steps, RecordFile& source, int index) {
  if (IsFillerRecord(source.buffer())) return false;
  if (!IsTripleZeroRecord(source.buffer())) return true;
  bool keep = false;
  steps.Run(Line::k800, [&] {
    keep = IsOnAtRecord(source.Read(index + 1));
    if (keep) source.Read(index);
  });
  return keep;
}

// The line numbers of one copy's steps.
struct CopyLines {
  Line read;    // read the source record, show the number, poll the keyboard
  Line filter;  // the keep rule
  Line set;     // set the output record
  Line write;   // write it
};

// One copy: source records `first` to `last` into `target`, showing the
// next output record number at (`row`, `column`) for every record read.
// Returns false when the operator abandoned it with Ctrl-C.
bool CopyRecords(Console& console, StepRunner& steps, RecordFile& source, RecordFile& target,
                 int first, int last, int row, int column, const CopyLines& lines) {
  Screen& screen = console.screen();
  int output_number = 1;
  for (int index = first; index <= last; ++index) {
    bool abandoned = false;
    steps.Run(lines.read, [&] {
      source.Read(index);
      screen.Locate(row, column, 0);
      screen.PrintNumber(output_number);
      std::optional<Key> key = console.PollKey();
      abandoned = key && *key == kBreakKey;
    });
    if (abandoned) return false;
    bool keep = false;
    steps.Run(lines.filter, [&] { keep = KeepRecord(steps, source, index); });
    if (!keep) continue;
    steps.Run(lines.set, [&] { target.buffer() = source.buffer(); });
    steps.Run(lines.write, [&] {
      target.Write(output_number);
      ++output_number;
    });
  }
  return true;
}

}  // namespace

void SplitLog(Console& console, StepRunner& steps, Drives& drives, OpenFiles& files,
              const SplitJob& job) {
  Screen& screen = console.screen();
  // The probe always raises: the trap carries on at line 310 when
  // "callers.new" is absent and ends the run when it exists.
  steps.Run(Line::k300, [&] { RenameProbe(drives, kNewCallersName); });
  steps.Run(Line::k310, [&] {
    files.Put(
        OpenFiles::kSaved,
        RecordFile::CreateNew(drives.disk(), drives.PathForNew(ParseNameField(job.saved_name))));
  });
  steps.Run(Line::k320, [&] {
    files.Put(
        OpenFiles::kNewCallers,
        RecordFile::CreateNew(drives.disk(), drives.PathForNew(ParseNameField(kNewCallersName))));
  });
  RecordFile& source = files.Get(OpenFiles::kCallers);

  steps.Run(Line::k330, [&] {
    screen.Locate(12, 10, 0);
    screen.PrintLine("Writing saved CALLERS file. Record number");
  });
  if (!CopyRecords(console, steps, source, files.Get(OpenFiles::kSaved), 1, job.cut_record, 12, 51,
                   {Line::k360, Line::k370, Line::k380, Line::k390})) {
    return;
  }
  steps.Run(Line::k410, [&] {
    screen.Locate(14, 10, 0);
    screen.PrintLine("Writing new CALLERS file. Record number");
  });
  CopyRecords(console, steps, source, files.Get(OpenFiles::kNewCallers), job.cut_record + 1,
              job.record_count, 14, 49, {Line::k430, Line::k440, Line::k450, Line::k460});
}

}  // namespace logsnip
