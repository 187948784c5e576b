// SPDX-License-Identifier: MIT
#include "command_line/log_listing.h"

#include <algorithm>
#include <span>

#include "command_line/callers_opening.h"
#include "command_line/failure_hint.h"
#include "command_line/folder.h"
#include "command_line/job_report.h"
#include "errors/error_number.h"
#include "log/callers_names.h"
#include "log/name_field.h"
#include "log/path_folder.h"

namespace logsnip {
namespace {

// Lists the runs of calls in a CALLERS file and a closing summary, handing each piece of text to
// the caller's `write` as soon as it is ready. Control runs through one short-lived object: it
// resolves and opens the folder, learns who runs the program, opens callers under the same rules
// as the split, then reads record by record. The date collector returns a run only once it has
// ended, so the last must be asked for after the loop. Failures travel up as JobFailure and become
// a status and a message in one place, while a refused write or a signal is reported by its own
// field.
ListingResult Failure(ExitStatus status, std::string_view what, std::string_view message) {
  ListingResult result;
  result.status = status;
  result.message = FailureMessage(what, message);
  return result;
}

// A file handle that is closed at the end of its scope.
class OpenFile {
 public:
  OpenFile(Disk& disk, FileHandle handle) : disk_(disk), handle_(handle) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { static_cast<void>(disk_.Close(handle_)); }
  FileHandle handle() const { return handle_; }

 private:
  Disk& disk_;
  FileHandle handle_;
};

// The listing, stage by stage: the folder, who runs it, callers opened
// as the split opens it, then its records read a piece at a time.
class Listing {
 public:
  Listing(const std::string& directory, Drives& drives, Processes& processes,
          const std::function<JobFailure()>& check_signals,
          const std::function<bool(std::string_view)>& write)
      : directory_(directory),
        drives_(drives),
        disk_(drives.disk()),
        processes_(processes),
        check_signals_(check_signals),
        write_(write) {}

  ListingResult Run() {
    ListingResult result;
    // No failure does not mean a finished listing: List also returns none after a refusal or a
    // refused write, having put that into `result`.
    const JobFailure failure = List(&result);
    if (!failure) return result;
    if (failure.stopped()) {
      // Built afresh so that only the signal is told, without message or failure status.
      ListingResult stopped;
      stopped.stopped_by = failure.signal_number;
      return stopped;
    }
    const std::string hint = FailureHint(drives_, {failure.number, failure.file, ""});
    // Only a missing callers file gives kNoCallers; a missing folder has the same error number but
    // another `file`, and is an ordinary failure.
    const ExitStatus status =
        failure.file == kCallersName && failure.number == ErrorNumber::kFileNotFound
            ? ExitStatus::kNoCallers
            : ExitStatus::kFailure;
    const bool in_log_folder = failure.file == kCallersName;
    // Callers is shown under the folder as the user gave it: with "logs" the message names "logs/"
    // and the file. Folder failures already carry their full text.
    const std::string shown =
        in_log_folder && !directory_.empty() ? directory_ + "/" + failure.file : failure.file;
    ListingResult ended;
    ended.status = status;
    ended.message = FailureLine(FailureText(failure, shown, hint));
    return ended;
  }

 private:
  std::string FolderText() const { return directory_.empty() ? std::string(".") : directory_; }

  JobFailure List(ListingResult* result);
  // Lists the records of the open callers into `*listed`, false when
  // `write_` refused. The failure of a read of callers.
  JobFailure ListRecords(FileHandle callers, bool* listed);
  bool Write(std::string_view line) {
    if (write_(line)) return true;
    write_failed_ = true;
    return false;
  }

  // The arguments are held by reference, so a Listing must not outlive the call that made it.
  const std::string& directory_;
  Drives& drives_;
  Disk& disk_;
  Processes& processes_;
  const std::function<JobFailure()>& check_signals_;
  const std::function<bool(std::string_view)>& write_;
  bool write_failed_ = false;
};

JobFailure Listing::List(ListingResult* result) {
  std::optional<Folder> folder;
  std::string directory;
  if (JobFailure failure = JobFailureOf(drives_.Directory(CallersField(), &directory),
                                        JobAction::kOpenFolder, FolderText())) {
    return About(failure, FolderText());
  }
  if (JobFailure failure = Folder::Open(disk_, directory, &folder)) {
    return About(failure, FolderText());
  }
  // The user is needed before callers is opened, because OpenCallersIn decides by it what may be
  // opened.
  RunIdentity who;
  if (JobFailure failure =
          JobFailureOf(processes_.WhoRuns(&who), JobAction::kExamine, FolderText())) {
    return About(failure, FolderText());
  }
  std::optional<std::string> name;
  if (JobFailure failure = folder->Find(std::string(kCallersName), &name, true)) {
    return About(failure, kCallersName);
  }
  // No file of the name, by the rule of names: the system said nothing.
  if (!name) return RuleFailure(ErrorNumber::kFileNotFound, JobAction::kOpen, kCallersName);
  // As the split reads it (OpenCallersIn).
  CallersOpening opening;
  if (JobFailure failure = OpenCallersIn(*folder, *name, who.user, false, FolderText(), &opening)) {
    return About(failure, kCallersName);
  }
  // A refusal already has its own wording, so it goes straight into `*result` and no failure is
  // returned; Run then adds neither hint nor action to it.
  if (std::optional<std::string> why = opening.Refusal(FolderText())) {
    *result = Failure(ExitStatus::kFailure, kCallersName, *why);
    return {};
  }
  // Owns the handle from here, so every return below closes it.
  const OpenFile callers(disk_, opening.handle);
  bool listed = false;
  if (JobFailure failure = ListRecords(callers.handle(), &listed)) {
    return About(failure, kCallersName);
  }
  result->write_failed = !listed;
  return {};
}

JobFailure Listing::ListRecords(FileHandle callers, bool* listed) {
  // The size is taken once and bounds the whole listing: records appended meanwhile are not
  // listed, and the count agrees with the part-record line.
  std::uint64_t size = 0;
  if (JobFailure failure = JobFailureOf(disk_.Size(callers, &size), JobAction::kExamine)) {
    return failure;
  }
  LogDates dates;
  bool written = true;
  LogReader log(disk_, callers, size);
  constexpr auto kRecordsAPiece = static_cast<std::int64_t>(kLogPiece / kRecordLength);
  for (std::int64_t number = 1, count = log.RecordCount(); written && number <= count; ++number) {
    // True at the first record of each piece. If a piece held 100 records, signals would be
    // checked at 1, 101 and 201, which keeps a long log interruptible without a check per record.
    if (number % kRecordsAPiece == 1) {
      if (JobFailure stop = check_signals_()) return stop;
    }
    // A last record cut short counts as a record, completed with zeros.
    LogRecord record{};
    if (JobFailure failure = JobFailureOf(log.Record(number, &record), JobAction::kRead)) {
      return failure;
    }
    // A record can end the run before it, never its own, so the line written here is about earlier
    // records.
    const std::optional<DayRun> ended = dates.Add(record);
    if (ended) written = Write(DayRunLine(*ended));
  }
  if (written) {
    // The run still open at the end of the log has no later record to end it. It is skipped after
    // a refused write, as nothing may follow that.
    if (const std::optional<DayRun> last = dates.Finish()) written = Write(DayRunLine(*last));
  }
  *listed = written && Write(ListingSummary(dates, size % kRecordLength));
  // A refused write is no failure of the disk: it leaves `*listed` false, which List turns into
  // `write_failed`.
  return {};
}

}  // namespace

std::string DayRunLine(const DayRun& run) {
  return DayText(run.day) + " " + std::to_string(run.calls) + "\n";
}

std::string ListingSummary(const LogDates& dates, std::uint64_t part_bytes) {
  std::string text;
  if (const std::optional<DaySpan> span = dates.span()) {
    text += "first " + DayText(span->first) + "\n";
    text += "last " + DayText(span->last) + "\n";
  }
  text += "records " + std::to_string(dates.records()) + "\n";
  text += "fillers " + std::to_string(dates.fillers()) + "\n";
  text += "undated " + std::to_string(dates.undated()) + "\n";
  // The cut-short record is included in the record count as well. Were a record 100 bytes, a log
  // of 250 would show 3 records and a part-record of 50.
  if (part_bytes > 0) text += "part-record " + std::to_string(part_bytes) + "\n";
  return text;
}

std::string DaySpanText(const std::optional<DaySpan>& span) {
  // Both texts start with a semicolon because they continue a message already begun.
  if (!span) return "; the log has no call with a whole date";
  return "; the log's dates run from " + DayText(span->first) + " to " + DayText(span->last);
}

ListingResult RunListing(const std::string& directory, Drives& drives, Processes& processes,
                         const std::function<JobFailure()>& check_signals,
                         const std::function<bool(std::string_view)>& write) {
  return Listing(directory, drives, processes, check_signals, write).Run();
}

}  // namespace logsnip
