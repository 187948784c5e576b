// SPDX-License-Identifier: MIT
#include "command_line/unattended_run.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "command_line/failure_hint.h"
#include "command_line/folder.h"
#include "command_line/holder_wait.h"
#include "command_line/job_report.h"
#include "command_line/late_records.h"
#include "command_line/leftover_names.h"
#include "command_line/name_text.h"
#include "command_line/temporary_output.h"
#include "errors/error_number.h"
#include "errors/step_runner.h"
#include "log/callers_names.h"
#include "log/date_check.h"
#include "log/date_match.h"
#include "log/date_search.h"
#include "log/kept_runs.h"
#include "log/log_image.h"
#include "log/log_record.h"
#include "log/log_split.h"
#include "log/name_field.h"
#include "log/on_or_before.h"
#include "log/path_folder.h"
#include "log/record_file.h"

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

UnattendedResult ReplaceRefused(std::string_view why) {
  UnattendedResult result;
  result.status = ExitStatus::kFailure;
  result.message = ReplaceRefusedMessage(why);
  return result;
}

void RaiseIfFailed(ErrorNumber error) {
  if (error != ErrorNumber::kNone) Raise(error);
}

// The name at the end of `path`: what follows its last "/".
std::string NameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "process 4242 (logger)", and for one whose open files could not be
// examined ", whose open files logsnip may not see" after it; pid 0 is a
// process that a look had no time for.
std::string ProcessText(const FileHolder& holder) {
  if (holder.pid == 0) return "a process that logsnip had no time to look at";
  std::string text =
      "process " + std::to_string(holder.pid) + " (" + ShownName(holder.command) + ")";
  if (!holder.seen) text += ", whose open files logsnip may not see,";
  return text;
}

// Whether `who` may give a file that owner, or that group.
bool MayGiveOwner(const RunIdentity& who, std::uint32_t owner) {
  return who.privileged || who.user == owner;
}
bool MayGiveGroup(const RunIdentity& who, std::uint32_t group) {
  return who.privileged || who.group == group ||
         std::find(who.groups.begin(), who.groups.end(), group) != who.groups.end();
}

// What an output is given before it has a name: the group and the
// permissions of callers, so that it is never more readable than callers
// (without its group, the group's permissions are dropped); the new
// CALLERS file also callers' owner, where the program may give it.
Ownership OwnershipFrom(const FileFacts& callers, const RunIdentity& who, bool new_callers) {
  Ownership ownership;
  const bool group = MayGiveGroup(who, callers.group);
  if (new_callers && who.privileged) ownership.owner = callers.owner;
  if (group) ownership.group = callers.group;
  ownership.mode = callers.mode & (new_callers ? 0777U : 0666U) & (group ? 0777U : 0707U);
  return ownership;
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

// An output's name in its folder, as the checks before any writing find
// it.
struct OutputName {
  std::string name;
  // A file has exactly that name: the output of a run that died, if it is
  // byte for byte what this run makes.
  bool exists = false;
};

// The job, stage by stage: check the name, open the folders, clear what
// runs that died left, open callers, check what a replace needs, find the
// cut, write the outputs without names, compare them with outputs that a
// run that died left, end a dry run, publish, replace callers. The core's
// steps run as they are; what the disk or the core raises ends the job,
// reported once, about the file that the stage was working on. Once
// callers is replaced the job is done, whatever fails after.
class UnattendedJob {
 public:
  UnattendedJob(const UnattendedOptions& options, Drives& drives, Processes& processes,
                StderrProgress& progress, std::chrono::milliseconds settle_time)
      : options_(options),
        drives_(drives),
        disk_(drives.disk()),
        processes_(processes),
        progress_(progress),
        settle_time_(settle_time) {}

  UnattendedResult Run() {
    using Stage = std::optional<UnattendedResult> (UnattendedJob::*)();
    constexpr std::array<Stage, 11> kStages = {
        &UnattendedJob::CheckName,      &UnattendedJob::OpenFolders,
        &UnattendedJob::ClearLeftovers, &UnattendedJob::OpenCallers,
        &UnattendedJob::CheckReplace,   &UnattendedJob::FindCut,
        &UnattendedJob::WriteOutputs,   &UnattendedJob::CompareWithLeftOutputs,
        &UnattendedJob::Decide,         &UnattendedJob::Publish,
        &UnattendedJob::Replace,
    };
    try {
      for (Stage stage : kStages) {
        if (std::optional<UnattendedResult> end = (this->*stage)()) return *end;
      }
      return Report();
    } catch (const ProgramError& error) {
      const SystemFailure system = disk_.LastFailure();
      const std::string hint =
          FailureHint(drives_, {error.number(), working_on_, options_.saved,
                                split_.has_value() ? split_->job.record_count : 0});
      const std::string failure = FailureText(error.number(), system, working_on_, hint);
      if (replaced_) {
        problem_after_replace_ = ShownName(working_on_) + ": " + failure;
        return Report();
      }
      if (old_linked_) folder_->RemoveIfItNames(old_name_, split_->callers_handle);
      return Failure(status_of_(error.number()), working_on_, failure);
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
  std::optional<UnattendedResult> OpenFolders();
  std::optional<UnattendedResult> ClearLeftovers();
  std::optional<UnattendedResult> FinishEarlierReplace(std::string name, const Leftover& leftover);
  std::optional<UnattendedResult> OpenCallers();
  std::optional<UnattendedResult> CheckReplace();
  void ReadCallers();
  std::optional<UnattendedResult> FindCut();
  std::optional<UnattendedResult> WriteOutputs();
  std::optional<UnattendedResult> CompareWithLeftOutputs();
  std::optional<UnattendedResult> Decide();
  std::optional<UnattendedResult> Publish();
  std::optional<UnattendedResult> Replace();
  void MergeLateRecords();
  UnattendedResult Report();

  OutputName ProbeOutput(const NameField& field);
  // Writes the records of `runs` from the CALLERS file's bytes to `output`
  // in one write.
  void WriteRuns(TemporaryOutput& output, const std::vector<RecordRun>& runs);
  bool SameAsLeftOutput(TemporaryOutput& output);
  // The folders of the job, each once.
  std::vector<Folder*> Folders();
  // How the folder of -C (or the current one) is named in messages.
  std::string FolderText() const {
    return options_.directory.empty() ? std::string(".") : options_.directory;
  }
  // How `folder` is named in messages: the log's as above, a drive's by
  // its path.
  std::string FolderText(const Folder* folder) const {
    return folder == &*folder_ ? FolderText() : folder->path();
  }
  std::string CallersName() { return NameOf(drives_.FindExisting(ParseNameField(kCallersName))); }
  std::optional<FileHolder> WaitForHolders(FileHandle handle, bool stoppable) {
    return WaitUntilNoHolder(processes_, handle, options_.wait, [this, stoppable] {
      if (stoppable) progress_.CheckSignals();
    });
  }

  const UnattendedOptions& options_;
  Drives& drives_;
  Disk& disk_;
  Processes& processes_;
  StderrProgress& progress_;
  std::chrono::milliseconds settle_time_;
  StepRunner steps_ = StepRunner::Unhandled();
  std::string working_on_;
  StatusRule status_of_ = FailureStatus;

  NameField saved_field_;
  OutputName saved_name_;
  OutputName fresh_name_;
  RunIdentity who_;
  FileFacts callers_facts_;
  std::string dry_notes_;  // what a dry run saw that a run would do first
  // Destroyed in reverse order: the outputs (gone unless kept), the
  // CALLERS file, then the folders.
  std::optional<Folder> folder_;        // drive 0: callers and callers.new
  std::optional<Folder> saved_folder_;  // the saved file's, when another one
  std::optional<SplitSoFar> split_;
  // The CALLERS file as the split read it, once, whole records of it (a
  // partial last one completed with zeros), and its records.
  std::unique_ptr<std::uint8_t[]> callers_bytes_;
  LogImage log_{{}};
  std::optional<TemporaryOutput> saved_;
  std::optional<TemporaryOutput> fresh_;
  std::optional<std::string> refusal_;  // why callers is not replaced
  std::string old_name_;                // the old callers' own name during a replace
  bool old_linked_ = false;
  bool replaced_ = false;
  int late_records_ = 0;
  std::string problem_after_replace_;
};

// An output's name, checked as the name entry checks it: the drive's
// folder, a name the host can hold, and no file of it in another letter
// case (kFileAlreadyExists); a file of exactly that name may be the
// output of a run that died.
OutputName UnattendedJob::ProbeOutput(const NameField& field) {
  drives_.Directory(field);
  OutputName output{Drives::HostNameOf(field)};
  if (!IsUsableHostName(output.name)) Raise(ErrorNumber::kBadFileName);
  try {
    if (NameOf(drives_.FindExisting(field)) != output.name) Raise(ErrorNumber::kFileAlreadyExists);
    output.exists = true;
  } catch (const ProgramError& error) {
    if (error.number() != ErrorNumber::kFileNotFound) throw;
  }
  return output;
}

std::vector<Folder*> UnattendedJob::Folders() {
  std::vector<Folder*> folders = {&*folder_};
  if (saved_folder_) folders.push_back(&*saved_folder_);
  return folders;
}

// The saved name, as the name entry takes it: parsed, not the new CALLERS
// file's name, and no file of that name in another letter case.
std::optional<UnattendedResult> UnattendedJob::CheckName() {
  WorkingOn(options_.saved, NameStatus);
  saved_field_ = SavedNameField(options_.saved);
  if (NamesNewCallersFile(drives_, saved_field_)) {
    return Failure(ExitStatus::kExists, options_.saved, "is the name of the new CALLERS file");
  }
  saved_name_ = ProbeOutput(saved_field_);
  return std::nullopt;
}

// The folder of callers, and the saved file's when it is another one,
// each opened once.
std::optional<UnattendedResult> UnattendedJob::OpenFolders() {
  WorkingOn(FolderText(), FailureStatus);
  folder_.emplace(disk_, drives_.Directory(ParseNameField(kCallersName)));
  const std::string saved_path = drives_.Directory(saved_field_);
  WorkingOn(saved_path, FailureStatus);
  saved_folder_.emplace(disk_, saved_path);
  if (saved_folder_->IsSameAs(*folder_)) saved_folder_.reset();
  return std::nullopt;
}

// What runs that died left: temporary files (the run user's, or the log
// owner's, of another process) are removed, and a replace that
// one of them left unfinished is finished. A dry run changes nothing and
// notes what a run would do.
std::optional<UnattendedResult> UnattendedJob::ClearLeftovers() {
  WorkingOn(FolderText(), FailureStatus);
  RaiseIfFailed(processes_.WhoRuns(&who_));
  std::optional<std::uint32_t> log_owner;
  try {
    if (std::optional<FileFacts> callers = folder_->Examine(CallersName())) {
      log_owner = callers->owner;
    }
  } catch (const ProgramError& error) {
    if (error.number() != ErrorNumber::kFileNotFound) throw;
  }
  const int self = getpid();
  for (Folder* folder : Folders()) {
    WorkingOn(FolderText(folder), FailureStatus);
    bool removed = false;
    const std::vector<std::string> names = folder->List();
    for (const std::string& name : names) {
      const std::optional<Leftover> leftover = LeftoverOf(name);
      if (!leftover || leftover->pid == self) continue;
      // The new callers of a replace that an old callers left is that
      // replace's to finish.
      if (leftover->kind == Leftover::Kind::kNewCallers &&
          std::any_of(names.begin(), names.end(), [&](const std::string& other) {
            const std::optional<Leftover> old = LeftoverOf(other);
            return old && old->kind == Leftover::Kind::kOldCallers && old->pid == leftover->pid;
          })) {
        continue;
      }
      if (leftover->kind == Leftover::Kind::kOldCallers) {
        if (folder != &*folder_) continue;
        if (std::optional<UnattendedResult> end = FinishEarlierReplace(name, *leftover)) {
          return end;
        }
        WorkingOn(FolderText(folder), FailureStatus);
        continue;
      }
      const std::optional<FileFacts> facts = folder->Examine(name);
      if (!facts || facts->kind != FileFacts::Kind::kOrdinary ||
          (facts->owner != who_.user && facts->owner != log_owner)) {
        continue;
      }
      if (options_.dry_run) continue;
      RaiseIfFailed(disk_.RemoveFromFolder(folder->handle(), name));
      removed = true;
    }
    if (removed) folder->Sync();
  }
  return std::nullopt;
}

// A replace of a run that died after it gave the old callers the name
// `name`: when callers is still that file and the new callers has no name
// of that run's own, the rename never came and the name goes; where it
// has one, the rename came or was to come (a crash may undo it) and is
// made now. Then the whole records that reached the old file after its
// first `records` are added to callers, as that run would have done, and
// the name goes. When this command's saved file exists, that run was
// this job, which is done now.
std::optional<UnattendedResult> UnattendedJob::FinishEarlierReplace(std::string name,
                                                                    const Leftover& leftover) {
  WorkingOn(name, FailureStatus);
  if (options_.dry_run) {
    dry_notes_ += "logsnip: dry run: " + name +
                  " is the old callers of a run that died while replacing it: a run adds its "
                  "late records to callers first\n";
    return std::nullopt;
  }
  FileHandle handle = -1;
  const ErrorNumber opened =
      disk_.OpenInFolder(folder_->handle(), name, OpenIntent::kReadNotFollowing, &handle);
  if (opened == ErrorNumber::kFileNotFound) {
    return Failure(ExitStatus::kFailure, name,
                   "is no ordinary file, so not the old callers that a run of logsnip left; look "
                   "at it and remove it");
  }
  RaiseIfFailed(opened);
  RecordFile old_callers = RecordFile::Adopt(disk_, handle, false);
  const FileFacts old_facts = folder_->ExamineOpen(handle);
  WorkingOn(kCallersName, CallersStatus);
  const std::string callers_name = CallersName();
  const std::optional<FileFacts> callers = folder_->Examine(callers_name);
  if (!callers || callers->kind != FileFacts::Kind::kOrdinary) Raise(ErrorNumber::kFileNotFound);
  WorkingOn(name, FailureStatus);
  if (old_facts.owner != callers->owner) {
    return Failure(ExitStatus::kFailure, name,
                   "belongs to user " + std::to_string(old_facts.owner) +
                       ", not to the owner of callers, so it is not the old callers that a run "
                       "of logsnip left; look at it and remove it");
  }
  std::optional<LateRecords> late;  // none where the rename never came
  int added_now = 0;
  bool renamed = !old_facts.SameFileAs(*callers);
  const std::string new_name = NewCallersName(leftover.pid);
  std::optional<FileFacts> fresh;
  if (!renamed) fresh = folder_->Examine(new_name);
  if (fresh) {
    if (fresh->kind != FileFacts::Kind::kOrdinary || fresh->owner != callers->owner) {
      return Failure(ExitStatus::kFailure, new_name,
                     "is no ordinary file of the owner of callers, so not the new callers that a "
                     "run of logsnip left; look at it and remove it");
    }
    WorkingOn(kCallersName, FailureStatus);
    if (ErrorNumber error = disk_.ReplaceInFolder(folder_->handle(), new_name, callers_name);
        error != ErrorNumber::kNone) {
      const std::optional<FileFacts> now = folder_->Examine(callers_name);
      if (!now || !now->SameFileAs(*fresh)) Raise(error);
    }
    folder_->Sync();
    renamed = true;
  }
  if (renamed) {
    if (std::optional<FileHolder> holder = WaitForHolders(handle, true)) {
      return Failure(ExitStatus::kFailure, name,
                     ProcessText(*holder) +
                         " has this old callers open still; run logsnip again once it has "
                         "closed it");
    }
    late = LateRecordsOf(old_callers, leftover.records);
    if (late->partial) {
      return Failure(ExitStatus::kFailure, name,
                     "this old callers ends in a part of a record, so its late records are not "
                     "added to callers; look at it");
    }
    WorkingOn(kCallersName, FailureStatus);
    bool added = false;
    if (leftover.offset) {
      // That run had begun to add them.
      FileHandle reading = -1;
      RaiseIfFailed(disk_.OpenInFolder(folder_->handle(), callers_name,
                                       OpenIntent::kReadNotFollowing, &reading));
      RecordFile callers_file = RecordFile::Adopt(disk_, reading, false);
      added = LateRecordsAdded(disk_, reading, *leftover.offset, *late);
    }
    if (!added) {
      FileHandle appending = -1;
      RaiseIfFailed(disk_.OpenInFolder(folder_->handle(), callers_name,
                                       OpenIntent::kAppendNotFollowing, &appending));
      RecordFile callers_file = RecordFile::Adopt(disk_, appending, false);
      AddLateRecords(*folder_, appending, &name, leftover.pid, leftover.records, *late);
      callers_file.Close();
      added_now = late->kept;
    }
  }
  WorkingOn(name, FailureStatus);
  if (folder_->Names(name, handle)) RaiseIfFailed(disk_.RemoveFromFolder(folder_->handle(), name));
  folder_->Sync();
  // Where the rename never came, callers is the log still, to be split.
  if (!late || !saved_name_.exists) return std::nullopt;
  UnattendedResult result;
  result.report = EarlierReplaceLine(added_now);
  return result;
}

// The CALLERS file, opened in its folder: for a replace, callers itself
// and never through a symbolic link, which is refused.
std::optional<UnattendedResult> UnattendedJob::OpenCallers() {
  WorkingOn(kCallersName, CallersStatus);
  const std::string name = CallersName();
  if (options_.replace) {
    const std::optional<FileFacts> facts = folder_->Examine(name);
    if (facts && facts->kind == FileFacts::Kind::kSymbolicLink) {
      std::string target;
      RaiseIfFailed(disk_.ReadLink(folder_->handle(), name, &target));
      std::string target_folder;
      if (target.find('/') != std::string::npos) {
        target_folder = FolderOf(target);
        if (target_folder.size() > 1 && target_folder.ends_with('/')) target_folder.pop_back();
        if (!target.starts_with('/')) target_folder = FolderText() + "/" + target_folder;
      }
      return ReplaceRefused(SymbolicLinkReason(target, target_folder));
    }
  }
  FileHandle handle = -1;
  RaiseIfFailed(disk_.OpenInFolder(
      folder_->handle(), name, options_.replace ? OpenIntent::kReadNotFollowing : OpenIntent::kRead,
      &handle));
  RecordFile callers = RecordFile::Adopt(disk_, handle, false);
  callers_facts_ = folder_->ExamineOpen(handle);
  const int record_count = callers.RecordCount();
  split_.emplace(
      SplitSoFar{std::move(callers), handle, name, {saved_field_, record_count, 0}, {}, {}});
  return std::nullopt;
}

// What a replace needs, before anything is created: a new callers that
// the program may give the old one's owner and group, a log of whole
// records, and no other process that has callers open (waited for up to
// --wait).
std::optional<UnattendedResult> UnattendedJob::CheckReplace() {
  if (!options_.replace) return std::nullopt;
  WorkingOn(kCallersName, FailureStatus);
  if (!MayGiveOwner(who_, callers_facts_.owner) || !MayGiveGroup(who_, callers_facts_.group)) {
    return ReplaceRefused(OwnerReason(callers_facts_.owner, callers_facts_.group, who_.user));
  }
  if (callers_facts_.size % kRecordLength != 0) {
    return ReplaceRefused("it ends in a part of a record (" + std::to_string(callers_facts_.size) +
                          " bytes are no whole number of 64-byte records)");
  }
  if (std::optional<FileHolder> holder = WaitForHolders(split_->callers_handle, true)) {
    return ReplaceRefused(HolderReason(ProcessText(*holder), options_.wait));
  }
  return std::nullopt;
}

// The CALLERS file read once, in one piece, into one buffer: the search
// and both copies work on it. A file that shrank meanwhile reads as zeros
// past its new end; a log of more records than a record number reaches
// raises kOverflow before anything is read, as reading its last record
// does.
void UnattendedJob::ReadCallers() {
  const int count = split_->job.record_count;
  if (count > kMaxRecordNumber) Raise(ErrorNumber::kOverflow);
  if (count == 0) return;
  const auto whole = static_cast<std::size_t>(count) * kRecordLength;
  // Not zeroed first: the read fills it, and zeros only what it does not.
  callers_bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(whole);
  const std::span<std::uint8_t> bytes(callers_bytes_.get(), whole);
  std::size_t read = 0;
  RaiseIfFailed(disk_.ReadAt(split_->callers_handle, 0,
                             bytes.first(static_cast<std::size_t>(split_->callers.length())),
                             &read));
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(read), bytes.end(), 0);
  log_ = LogImage(bytes);
}

// The search for the cut record, from the last record back to the first;
// then "callers.new" must be absent, or left by a run that died.
std::optional<UnattendedResult> UnattendedJob::FindCut() {
  WorkingOn(kCallersName, FailureStatus);
  SplitSoFar& split = *split_;
  const CutTest is_cut = CutTestOf(options_, steps_);
  ReadCallers();
  progress_.SearchStarted();
  int cut = 0;
  for (int index = split.job.record_count; index >= 1 && cut == 0; --index) {
    progress_.SearchRead(index);
    progress_.CheckSignals();
    if (is_cut(log_.Record(index))) cut = index;
  }
  if (cut == 0) {
    progress_.SearchFoundNothing();
    return Failure(ExitStatus::kDateNotFound, kCallersName,
                   (options_.on_or_before ? "no record dated on or before " : "no record dated ") +
                       ShownName(options_.date));
  }
  split.job.cut_record = cut;
  WorkingOn(kNewCallersName, NameStatus);
  fresh_name_ = ProbeOutput(ParseNameField(kNewCallersName));
  return std::nullopt;
}

void UnattendedJob::WriteRuns(TemporaryOutput& output, const std::vector<RecordRun>& runs) {
  std::vector<std::span<const std::uint8_t>> pieces;
  pieces.reserve(runs.size());
  for (const RecordRun& run : runs) pieces.push_back(log_.Records(run.first, run.last));
  output.file().WriteRecords(1, pieces);
}

// Both outputs, without names, each written in one write straight from
// the CALLERS file's bytes and synced; for a replace both are first caught
// up with what callers gained meanwhile, then synced (a dry run only
// writes them, to see that it can).
std::optional<UnattendedResult> UnattendedJob::WriteOutputs() {
  progress_.CheckSignals();
  WorkingOn(options_.saved, NameStatus);
  saved_.emplace(saved_folder_ ? *saved_folder_ : *folder_, saved_name_.name,
                 OwnershipFrom(callers_facts_, who_, false));
  WorkingOn(kNewCallersName, NameStatus);
  fresh_.emplace(*folder_, fresh_name_.name, OwnershipFrom(callers_facts_, who_, true));

  SplitSoFar& split = *split_;
  const bool catch_up = options_.replace && !options_.dry_run;
  const auto finish = [this](TemporaryOutput& output) {
    if (options_.dry_run) {
      output.file().Flush();
    } else {
      output.file().Sync();
    }
  };
  for (auto [output, range, tally, what] :
       {std::tuple{&*saved_, CopyRange{Copy::kSaved, 1, split.job.cut_record}, &split.saved_tally,
                   std::string_view(options_.saved)},
        std::tuple{&*fresh_,
                   CopyRange{Copy::kNewCallers, split.job.cut_record + 1, split.job.record_count},
                   &split.new_tally, kNewCallersName}}) {
    WorkingOn(kCallersName, FailureStatus);
    progress_.CopyStarted(range.copy);
    std::vector<RecordRun> runs;
    KeptRuns(progress_, log_, range, *tally, runs);
    WorkingOn(what, FailureStatus);
    WriteRuns(*output, runs);
    if (!catch_up) finish(*output);
  }
  if (!catch_up) return std::nullopt;
  WorkingOn(kCallersName, FailureStatus);
  refusal_ = CatchUp(progress_, *folder_, split, saved_->file(), fresh_->file());
  for (auto [output, what] : {std::pair{&*saved_, std::string_view(options_.saved)},
                              std::pair{&*fresh_, kNewCallersName}}) {
    WorkingOn(what, FailureStatus);
    finish(*output);
  }
  return std::nullopt;
}

// An output of exactly its name, left by a run that died, counts as made
// when it is byte for byte this run's; any other is a file that exists.
std::optional<UnattendedResult> UnattendedJob::CompareWithLeftOutputs() {
  for (auto [output, name, what] :
       {std::tuple{&*saved_, &saved_name_, std::string_view(options_.saved)},
        std::tuple{&*fresh_, &fresh_name_, kNewCallersName}}) {
    if (!name->exists) continue;
    WorkingOn(what, NameStatus);
    if (!SameAsLeftOutput(*output)) Raise(ErrorNumber::kFileAlreadyExists);
  }
  return std::nullopt;
}

bool UnattendedJob::SameAsLeftOutput(TemporaryOutput& output) {
  Folder& folder = output.folder();
  FileHandle handle = -1;
  const ErrorNumber opened = disk_.OpenInFolder(folder.handle(), output.final_name(),
                                                OpenIntent::kReadNotFollowing, &handle);
  if (opened == ErrorNumber::kFileNotFound) return false;
  RaiseIfFailed(opened);
  RecordFile left = RecordFile::Adopt(disk_, handle, false);
  const std::vector<std::uint8_t> made = output.Contents();
  if (left.length() != made.size()) return false;
  std::vector<std::uint8_t> bytes(made.size());
  std::size_t count = 0;
  RaiseIfFailed(disk_.ReadAt(handle, 0, bytes, &count));
  return count == made.size() && bytes == made;
}

// The dry run: what the checks and the copies found, nothing named.
std::optional<UnattendedResult> UnattendedJob::Decide() {
  if (!options_.dry_run) return std::nullopt;
  WorkingOn(kCallersName, FailureStatus);
  SplitSoFar& split = *split_;
  UnattendedResult result;
  const LogRecord cut = log_.Record(split.job.cut_record);
  result.report =
      DryRunReport({split.job.record_count, split.callers.length(), split.job.cut_record, cut,
                    options_.saved, split.saved_tally, split.new_tally});
  result.message = dry_notes_;
  return result;
}

// Both outputs under their final names, never over a file (but for one
// that a run that died left, which stays as it is; and callers.new of a
// replace, which goes to callers' place instead); then their folders made
// durable. From here no signal stops the job.
std::optional<UnattendedResult> UnattendedJob::Publish() {
  progress_.CheckSignals();
  SplitSoFar& split = *split_;
  if (options_.replace && !refusal_) {
    WorkingOn(kCallersName, FailureStatus);
    if (!folder_->Names(split.callers_name, split.callers_handle)) {
      refusal_ = "another file took its name while logsnip ran";
    }
  }
  if (!saved_name_.exists) {
    WorkingOn(options_.saved, NameStatus);
    saved_->Publish();
  } else {
    saved_->DropTemporaryName();
  }
  if ((!options_.replace || refusal_) && !fresh_name_.exists) {
    WorkingOn(kNewCallersName, NameStatus);
    fresh_->Publish();
  } else if (!options_.replace || refusal_) {
    fresh_->DropTemporaryName();
  }
  for (Folder* folder : Folders()) {
    WorkingOn(FolderText(folder), FailureStatus);
    folder->Sync();
  }
  return std::nullopt;
}

// The replace: the old callers keeps a name of the job's own, made
// durable, until every record that reaches it meanwhile is in the new one,
// and the new callers one too until the rename; then the new callers
// takes the old one's place in one rename, the point
// of no return, and the records the old file gained since it was read last
// are added to the new one.
std::optional<UnattendedResult> UnattendedJob::Replace() {
  if (!options_.replace || refusal_) return std::nullopt;
  SplitSoFar& split = *split_;
  WorkingOn(kCallersName, FailureStatus);
  old_name_ = OldCallersName(getpid(), split.job.record_count);
  if (ErrorNumber error = disk_.LinkInFolder(split.callers_handle, folder_->handle(), old_name_);
      error != ErrorNumber::kNone && !folder_->Names(old_name_, split.callers_handle)) {
    Raise(error);
  }
  old_linked_ = true;
  // The new callers has a name of its own too, made durable with the old
  // one's, so that what the logger writes to it once it is callers stays
  // reachable even where a crash undoes the rename.
  const std::string from = NewCallersName(getpid());
  fresh_->NameForRename(from);
  folder_->Sync();
  if (ErrorNumber error = disk_.ReplaceInFolder(folder_->handle(), from, split.callers_name);
      error != ErrorNumber::kNone && !folder_->Names(split.callers_name, fresh_->handle())) {
    Raise(error);
  }
  // From here both outputs stay: the saved file holds what callers no
  // longer does, and the new callers is the log.
  replaced_ = true;
  saved_->Keep();
  fresh_->Keep();
  folder_->Sync();
  MergeLateRecords();
  return std::nullopt;
}

// After the rename: once no process has the old file open (a writer that
// opened callers just before the rename is given the settle time first),
// its whole records past those the new callers holds are added to the new
// one in one write, and the old file's own name goes.
void UnattendedJob::MergeLateRecords() {
  SplitSoFar& split = *split_;
  WorkingOn(kCallersName, FailureStatus);
  if (settle_time_.count() > 0) std::this_thread::sleep_for(settle_time_);
  if (std::optional<FileHolder> holder = WaitForHolders(split.callers_handle, false)) {
    problem_after_replace_ = ProcessText(*holder) + " has the old callers open still";
    return;
  }
  const LateRecords late = LateRecordsOf(split.callers, split.job.record_count);
  if (late.partial) {
    problem_after_replace_ = "the old callers ends in a part of a record";
    return;
  }
  if (late.kept > 0) {
    // One writer at a time, where it can be had: others that opened the
    // new callers since the rename are given --wait to close it.
    WaitForHolders(fresh_->handle(), false);
    AddLateRecords(*folder_, fresh_->handle(), &old_name_, getpid(), split.job.record_count, late);
  }
  late_records_ = late.kept;
  if (folder_->Names(old_name_, split.callers_handle)) {
    RaiseIfFailed(disk_.RemoveFromFolder(folder_->handle(), old_name_));
  }
  old_linked_ = false;
  folder_->Sync();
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
  if (!problem_after_replace_.empty()) {
    result.status = ExitStatus::kReplacedButFailed;
    result.message = ReplacedButFailedMessage(problem_after_replace_, old_linked_ ? old_name_ : "");
  } else if (refusal_) {
    result.status = ExitStatus::kFailure;
    result.message = NotReplacedMessage(*refusal_, options_.saved);
  }
  return result;
}

}  // namespace

UnattendedResult RunUnattended(const UnattendedOptions& options, Drives& drives,
                               Processes& processes, StderrProgress& progress,
                               std::chrono::milliseconds settle_time) {
  // The job is gone, and the outputs that it did not keep with it, before
  // the progress line is cleared.
  UnattendedResult result = UnattendedJob(options, drives, processes, progress, settle_time).Run();
  progress.Clear();
  if (options.dry_run && result.status != ExitStatus::kDone) {
    result.message += DryRunStoppedMessage();
  }
  return result;
}

}  // namespace logsnip
