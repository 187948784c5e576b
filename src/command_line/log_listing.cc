// SPDX-License-Identifier: MIT
#include "command_line/log_listing.h"

#include <algorithm>
#include <span>

#include "command_line/callers_opening.h"
#include "command_line/failure_hint.h"
#include "command_line/folder.h"
#include "command_line/job_report.h"
#include "errors/error_number.h"
#include "errors/program_error.h"
#include "log/callers_names.h"
#include "log/name_field.h"
#include "log/path_folder.h"

namespace logsnip {
namespace {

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
          const std::function<void()>& check_signals,
          const std::function<bool(std::string_view)>& write)
      : directory_(directory),
        drives_(drives),
        disk_(drives.disk()),
        processes_(processes),
        check_signals_(check_signals),
        write_(write) {}

  ListingResult Run() {
    try {
      return List();
    } catch (const ProgramError& error) {
      const SystemFailure system = CauseOf(error);
      const std::string hint = FailureHint(drives_, {error.number(), working_on_, "", 0});
      const ExitStatus status =
          working_on_ == kCallersName && error.number() == ErrorNumber::kFileNotFound
              ? ExitStatus::kNoCallers
              : ExitStatus::kFailure;
      return Failure(status, working_on_, FailureText(error.number(), system, working_on_, hint));
    }
  }

 private:
  std::string FolderText() const { return directory_.empty() ? std::string(".") : directory_; }

  ListingResult List();
  // Lists the records of the open callers; false when `write_` refused.
  bool ListRecords(FileHandle callers);
  bool Write(std::string_view line) {
    if (write_(line)) return true;
    write_failed_ = true;
    return false;
  }

  const std::string& directory_;
  Drives& drives_;
  Disk& disk_;
  Processes& processes_;
  const std::function<void()>& check_signals_;
  const std::function<bool(std::string_view)>& write_;
  std::string working_on_;
  bool write_failed_ = false;
};

ListingResult Listing::List() {
  working_on_ = FolderText();
  std::string directory;
  RaiseIfFailed(drives_.Directory(CallersField(), &directory));
  Folder folder(disk_, directory);
  RunIdentity who;
  RaiseIfFailed(processes_.WhoRuns(&who));
  working_on_ = kCallersName;
  const std::optional<std::string> name = folder.Find(std::string(kCallersName), true);
  if (!name)
    throw FailureWithCause(ErrorNumber::kFileNotFound, {ErrorNumber::kFileNotFound, 0, ""});
  // As the split reads it (OpenCallersIn).
  const CallersOpening opening = OpenCallersIn(folder, *name, who.user, false, FolderText());
  if (std::optional<std::string> why = opening.Refusal(FolderText())) {
    return Failure(ExitStatus::kFailure, kCallersName, *why);
  }
  const OpenFile callers(disk_, opening.handle);
  ListingResult result;
  result.write_failed = !ListRecords(callers.handle());
  return result;
}

bool Listing::ListRecords(FileHandle callers) {
  std::uint64_t size = 0;
  RaiseIfFailed(disk_.Size(callers, &size));
  LogReader log(disk_, callers, size);
  LogDates dates;
  LogRecord record;
  constexpr auto kRecordsAPiece = static_cast<std::int64_t>(kLogPiece / kRecordLength);
  for (std::int64_t number = 1, count = log.RecordCount(); number <= count; ++number) {
    if (number % kRecordsAPiece == 1) check_signals_();
    // A last record cut short counts as a record, completed with zeros.
    RaiseIfFailed(log.Record(number, &record));
    const std::optional<DayRun> ended = dates.Add(record);
    if (ended && !Write(DayRunLine(*ended))) return false;
  }
  if (const std::optional<DayRun> last = dates.Finish(); last && !Write(DayRunLine(*last))) {
    return false;
  }
  return Write(ListingSummary(dates, size % kRecordLength));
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
  if (part_bytes > 0) text += "part-record " + std::to_string(part_bytes) + "\n";
  return text;
}

std::string DaySpanText(const std::optional<DaySpan>& span) {
  if (!span) return "; the log has no call with a whole date";
  return "; the log's dates run from " + DayText(span->first) + " to " + DayText(span->last);
}

ListingResult RunListing(const std::string& directory, Drives& drives, Processes& processes,
                         const std::function<void()>& check_signals,
                         const std::function<bool(std::string_view)>& write) {
  return Listing(directory, drives, processes, check_signals, write).Run();
}

}  // namespace logsnip
