// SPDX-License-Identifier: MIT
#include "command_line/unattended_run.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line/failure_hint.h"
#include "command_line/job_report.h"
#include "command_line/late_records.h"
#include "command_line/temporary_output.h"
#include "errors/error_number.h"
#include "errors/step_runner.h"
#include "log/callers_names.h"
#include "log/date_check.h"
#include "log/date_match.h"
#include "log/date_search.h"
#include "log/log_record.h"
#include "log/log_split.h"
#include "log/name_field.h"
#include "log/on_or_before.h"
#include "log/record_file.h"
#include "log/rename_probe.h"

namespace logsnip {
namespace {

// How the error number of a failure becomes the exit status.
using StatusRule = ExitStatus (*)(ErrorNumber);

// A failure about an output's name: a bad name is bad usage, and a file
// of that name has a status of its own.
ExitStatus NameStatus(ErrorNumber number) {
  if (number == ErrorNumber::kBadFileName) return ExitStatus::kUsage;
  if (number == ErrorNumber::kFileAlreadyExists) return ExitStatus::kExists;
  return ExitStatus::kFailure;
}

// A failure to find or open the CALLERS file.
ExitStatus CallersStatus(ErrorNumber number) {
  return number == ErrorNumber::kFileNotFound ? ExitStatus::kNoCallers : ExitStatus::kFailure;
}

ExitStatus FailureStatus(ErrorNumber /*number*/) {
  return ExitStatus::kFailure;
}

UnattendedResult Failure(ExitStatus status, std::string_view what, std::string_view message) {
  UnattendedResult result;
  result.status = status;
  result.message = FailureMessage(what, message);
  return result;
}

// The name probe of the interactive run: raises nothing when no file of
// that name exists, the probe's error otherwise.
void ProbeAbsent(Drives& drives, const NameField& field) {
  try {
    RenameProbe(drives, field);
  } catch (const ProgramError& error) {
    if (error.number() != ErrorNumber::kFileNotFound) throw;
  }
}

void SyncFolder(Disk& disk, const std::string& folder) {
  if (ErrorNumber error = disk.SyncDirectory(folder); error != ErrorNumber::kNone) Raise(error);
}

// The test of the cut record that the options ask for. The options are as
// ParseCommandLine gives them: the date passed the date check and, for
// --on-or-before, ends in a two-digit year.
CutTest CutTestOf(const UnattendedOptions& options, StepRunner& steps) {
  if (options.on_or_before) {
    const CalendarDate last_day = FinalDateDay(options.date).value();
    return [last_day](const LogRecord& record) { return RecordOnOrBefore(record, last_day); };
  }
  return [&steps, final_date = CheckFinalDate(steps, options.date).value()](
             const LogRecord& record) { return RecordHasFinalDate(steps, record, final_date); };
}

// The job, stage by stage: check the name, find the cut, decide (a dry
// run ends there), write the outputs, publish them, replace callers. The
// core's steps run as they are; what the disk or the core raises ends the
// job, reported once, about the file that the stage was working on.
class UnattendedJob {
 public:
  UnattendedJob(const UnattendedOptions& options, Drives& drives, StderrProgress& progress,
                std::chrono::milliseconds settle_time)
      : options_(options),
        drives_(drives),
        disk_(drives.disk()),
        progress_(progress),
        settle_time_(settle_time) {}

  UnattendedResult Run() {
    try {
      if (std::optional<UnattendedResult> refused = CheckName()) return *refused;
      if (std::optional<UnattendedResult> not_found = FindCut()) return *not_found;
      if (options_.dry_run) return Decide();
      WriteOutputs();
      Publish();
      if (options_.replace && !refusal_) Replace();
      return Report();
    } catch (const ProgramError& error) {
      const SystemFailure system = disk_.LastFailure();
      const std::string hint =
          FailureHint(drives_, {error.number(), working_on_, options_.saved,
                                split_.has_value() ? split_->job.record_count : 0});
      return Failure(status_of_(error.number()), working_on_,
                     FailureText(error.number(), system, working_on_, hint));
    }
  }

 private:
  // A failure from here on is about `what`, with the exit status that
  // `status_of` gives its error number.
  void WorkingOn(std::string_view what, StatusRule status_of) {
    working_on_ = what;
    status_of_ = status_of;
  }

  std::optional<UnattendedResult> CheckName();
  std::optional<UnattendedResult> FindCut();
  UnattendedResult Decide();
  void WriteOutputs();
  void Publish();
  void Replace();
  UnattendedResult Report();

  const UnattendedOptions& options_;
  Drives& drives_;
  Disk& disk_;
  StderrProgress& progress_;
  std::chrono::milliseconds settle_time_;
  StepRunner steps_ = StepRunner::Unhandled();
  std::string working_on_;
  StatusRule status_of_ = FailureStatus;

  NameField saved_name_;
  // Destroyed in reverse order: the outputs (removed unless kept), then
  // the CALLERS file.
  std::optional<SplitSoFar> split_;
  std::optional<TemporaryOutput> saved_;
  std::optional<TemporaryOutput> fresh_;
  std::optional<std::string> refusal_;  // why callers is not replaced
  bool replaced_ = false;
  int late_records_ = 0;
};

// The saved name, as the name entry takes it: parsed, not the new CALLERS
// file's name, and no file of that name in any letter case.
std::optional<UnattendedResult> UnattendedJob::CheckName() {
  WorkingOn(options_.saved, NameStatus);
  saved_name_ = ParseNameField(options_.saved);
  if (NamesNewCallersFile(drives_, saved_name_)) {
    return Failure(ExitStatus::kExists, options_.saved, "is the name of the new CALLERS file");
  }
  ProbeAbsent(drives_, saved_name_);
  return std::nullopt;
}

// The CALLERS file and the search for the cut record; then "callers.new"
// must still be absent.
std::optional<UnattendedResult> UnattendedJob::FindCut() {
  WorkingOn(kCallersName, CallersStatus);
  std::string path = drives_.FindExisting(ParseNameField(kCallersName));
  RecordFile callers = RecordFile::OpenForReading(disk_, path);
  const int record_count = callers.RecordCount();
  split_.emplace(
      SplitSoFar{std::move(callers), std::move(path), {saved_name_, record_count, 0}, {}, {}});

  WorkingOn(kCallersName, FailureStatus);
  const SearchResult search =
      FindCutRecord(progress_, steps_, split_->callers, record_count, CutTestOf(options_, steps_));
  if (search.outcome != SearchResult::Outcome::kFound) {
    return Failure(ExitStatus::kDateNotFound, kCallersName,
                   (options_.on_or_before ? "no record dated on or before " : "no record dated ") +
                       options_.date);
  }
  split_->job.cut_record = search.cut_record;

  WorkingOn(kNewCallersName, NameStatus);
  ProbeAbsent(drives_, ParseNameField(kNewCallersName));
  return std::nullopt;
}

// The dry run: both copies decided and reported, nothing written.
UnattendedResult UnattendedJob::Decide() {
  WorkingOn(kCallersName, FailureStatus);
  SplitSoFar& split = *split_;
  CopyBoth(progress_, steps_, split.callers, nullptr, nullptr, split.job, split.saved_tally,
           split.new_tally);
  UnattendedResult result;
  result.report = DryRunReport({split.job.record_count, split.callers.length(),
                                split.job.cut_record, split.callers.Read(split.job.cut_record),
                                options_.saved, split.saved_tally, split.new_tally});
  return result;
}

// Both outputs under temporary names, written in large pieces, caught up
// with what callers gained meanwhile for a replace, and synced.
void UnattendedJob::WriteOutputs() {
  progress_.CheckSignals();
  WorkingOn(options_.saved, NameStatus);
  saved_.emplace(disk_, drives_.PathForNew(saved_name_));
  WorkingOn(kNewCallersName, NameStatus);
  fresh_.emplace(disk_, drives_.PathForNew(ParseNameField(kNewCallersName)));

  WorkingOn(kCallersName, FailureStatus);
  SplitSoFar& split = *split_;
  CopyBoth(progress_, steps_, split.callers, &saved_->file(), &fresh_->file(), split.job,
           split.saved_tally, split.new_tally);
  if (options_.replace) refusal_ = CatchUp(progress_, split, saved_->file(), fresh_->file());

  WorkingOn(options_.saved, FailureStatus);
  saved_->file().Sync();
  WorkingOn(kNewCallersName, FailureStatus);
  fresh_->file().Sync();
}

// Both outputs under their final names, never over a file; then their
// folders made durable.
void UnattendedJob::Publish() {
  progress_.CheckSignals();
  WorkingOn(options_.saved, NameStatus);
  saved_->Publish();
  WorkingOn(kNewCallersName, NameStatus);
  fresh_->Publish();
  std::vector<std::string> folders = {saved_->folder()};
  if (fresh_->folder() != saved_->folder()) folders.push_back(fresh_->folder());
  for (const std::string& folder : folders) {
    WorkingOn(folder, FailureStatus);
    SyncFolder(disk_, folder);
  }
}

// Just before the rename, what callers gained meanwhile, once more; then
// callers.new takes the place of callers, and the records that a writer
// put into the old file after all are appended to the new one.
void UnattendedJob::Replace() {
  WorkingOn(kCallersName, FailureStatus);
  refusal_ = CatchUp(progress_, *split_, saved_->file(), fresh_->file());
  WorkingOn(kNewCallersName, FailureStatus);
  saved_->file().Sync();
  fresh_->file().Sync();
  if (refusal_) return;

  WorkingOn(kCallersName, FailureStatus);
  if (ErrorNumber error = disk_.Replace(fresh_->final_path(), split_->callers_path);
      error != ErrorNumber::kNone) {
    Raise(error);
  }
  // From here the saved file holds what callers no longer does.
  replaced_ = true;
  saved_->Keep();
  fresh_->Keep();
  SyncFolder(disk_, fresh_->folder());
  late_records_ = AppendLateRecords(*split_, settle_time_);
}

// A line for each file made; both stay.
UnattendedResult UnattendedJob::Report() {
  saved_->Keep();
  fresh_->Keep();
  UnattendedResult result;
  result.report = FileLine(options_.saved, split_->saved_tally.kept, saved_->file().length());
  result.report +=
      FileLine(replaced_ ? kCallersName : kNewCallersName, split_->new_tally.kept + late_records_,
               fresh_->file().length() + static_cast<std::uint64_t>(late_records_) * kRecordLength);
  if (refusal_) {
    result.status = ExitStatus::kFailure;
    result.message = NotReplacedMessage(*refusal_, options_.saved);
  }
  return result;
}

}  // namespace

UnattendedResult RunUnattended(const UnattendedOptions& options, Drives& drives,
                               StderrProgress& progress, std::chrono::milliseconds settle_time) {
  // The job is gone, and the outputs that it did not keep with it, before
  // the progress line is cleared.
  UnattendedResult result = UnattendedJob(options, drives, progress, settle_time).Run();
  progress.Clear();
  return result;
}

}  // namespace logsnip
