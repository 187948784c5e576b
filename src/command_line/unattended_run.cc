// SPDX-License-Identifier: MIT
#include "command_line/unattended_run.h"

#include <sys/random.h>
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

#include "command_line/callers_opening.h"
#include "command_line/earlier_jobs.h"
#include "command_line/failure_hint.h"
#include "command_line/folder.h"
#include "command_line/holder_wait.h"
#include "command_line/job_report.h"
#include "command_line/journal_file.h"
#include "command_line/late_records.h"
#include "command_line/leftover_names.h"
#include "command_line/log_listing.h"
#include "command_line/name_text.h"
#include "command_line/replace_journal.h"
#include "command_line/replace_rounds.h"
#include "command_line/temporary_output.h"
#include "errors/error_number.h"
#include "log/callers_names.h"
#include "log/date_check.h"
#include "log/date_match.h"
#include "log/date_search.h"
#include "log/log_copy.h"
#include "log/log_dates.h"
#include "log/log_reader.h"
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

// Whether `who` may give a file that owner, or that group.
bool MayGiveOwner(const RunIdentity& who, std::uint32_t owner) {
  return who.privileged || who.user == owner;
}
bool MayGiveGroup(const RunIdentity& who, std::uint32_t group) {
  return who.privileged || who.group == group ||
         std::find(who.groups.begin(), who.groups.end(), group) != who.groups.end();
}

// The outputs, as their owners go.
enum class OutputKind : std::uint8_t {
  kNewCallers,      // the new CALLERS file
  kSavedBeside,     // the saved file in callers' own folder
  kSavedElsewhere,  // the saved file in another drive's folder
};

// What an output is given before it has a name: the group and the
// permissions of callers, so that it is never more readable than callers
// (without its group, the group's permissions are dropped); an output in
// callers' folder also callers' owner, where the program may give it
// (root), so that the folder holds files of one owner. A saved file
// elsewhere keeps the run's own owner.
Ownership OwnershipFrom(const FileFacts& callers, const RunIdentity& who, OutputKind kind) {
  Ownership ownership;
  const bool group = MayGiveGroup(who, callers.group);
  const bool new_callers = kind == OutputKind::kNewCallers;
  if (kind != OutputKind::kSavedElsewhere && who.privileged) ownership.owner = callers.owner;
  if (group) ownership.group = callers.group;
  ownership.mode = callers.mode & (new_callers ? 0777U : 0666U) & (group ? 0777U : 0707U);
  return ownership;
}

// The test of the cut record that the options ask for, on the checked
// date that they hold.
CutTest CutTestOf(const UnattendedOptions& options) {
  if (options.on_or_before) {
    return [last_day = options.last_day](const LogRecord& record) {
      return RecordOnOrBefore(record, last_day);
    };
  }
  return [final_date = *options.final_date](const LogRecord& record) {
    return RecordHasFinalDate(record, final_date);
  };
}

// The search's observer: the progress and the signals at each record; a
// signal stops the search, and a failed read ends it.
class SearchProgress final : public SearchObserver {
 public:
  explicit SearchProgress(StderrProgress& progress) : progress_(progress) {}
  SearchStep AtRecord(std::int64_t number, const SystemFailure& failure) override {
    progress_.SearchRead(number);
    if (progress_.StopRequested()) return SearchStep::kStop;
    return failure.ok() ? SearchStep::kGoOn : SearchStep::kFail;
  }

 private:
  StderrProgress& progress_;
};

// The rule of a name that the host cannot hold as one entry of a folder.
constexpr std::string_view kOneEntryRule =
    R"(a name is one entry of its folder: not empty, not "." or "..", without "/")";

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
// run that died left, end a dry run, publish, replace callers. Each stage
// returns how the job ends, or nothing to go on: a failure that a step
// returns comes up to its stage as a value, which the stage words once
// (Failed), about the file it was working on; a signal seen on the way
// comes up the same way, as the stop of the job. Once callers is replaced
// the job is done, whatever fails after.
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
    deadline_ = std::chrono::steady_clock::now() + options_.wait;
    using Stage = std::optional<UnattendedResult> (UnattendedJob::*)();
    constexpr std::array<Stage, 12> kStages = {
        &UnattendedJob::CheckName,
        &UnattendedJob::OpenFolders,
        &UnattendedJob::Lock,
        &UnattendedJob::FinishEarlier,
        &UnattendedJob::OpenCallers,
        &UnattendedJob::CheckReplace,
        &UnattendedJob::FindCut,
        &UnattendedJob::WriteOutputs,
        &UnattendedJob::CompareWithLeftOutputs,
        &UnattendedJob::Decide,
        &UnattendedJob::Publish,
        &UnattendedJob::Replace,
    };
    for (Stage stage : kStages) {
      if (std::optional<UnattendedResult> end = (this->*stage)()) return WithNotes(*end);
    }
    return WithNotes(Report());
  }

 private:
  // How the job ends on `failure`, about `what` where the failure names
  // no file, with the exit status that `status_of` gives its error number
  // (but for a failure once callers was replaced, by this run or by the
  // finish of an earlier one); a stop by a signal ends it stopped_by.
  UnattendedResult Failed(JobFailure failure, std::string_view what, StatusRule status_of);

  std::optional<UnattendedResult> CheckName();
  std::optional<UnattendedResult> OpenFolders();
  std::optional<UnattendedResult> Lock();
  std::optional<UnattendedResult> FinishEarlier();
  std::optional<UnattendedResult> OpenCallers();
  std::optional<UnattendedResult> CheckReplace();
  std::optional<UnattendedResult> FindCut();
  std::optional<UnattendedResult> WriteOutputs();
  std::optional<UnattendedResult> CompareWithLeftOutputs();
  std::optional<UnattendedResult> Decide();
  std::optional<UnattendedResult> Publish();
  std::optional<UnattendedResult> Replace();
  UnattendedResult Report();
  // `result` with the notes of the run before its message.
  UnattendedResult WithNotes(UnattendedResult result) {
    if (result.stopped_by != 0) return result;
    result.message = notes_ + result.message;
    result.callers_replaced = result.callers_replaced || replaced_ || earlier_changed_callers_;
    return result;
  }
  // Whether this run's replace has made callers a new log.
  bool Exchanged() const { return replaced_ || (rounds_ && rounds_->exchanged()); }
  // The stop of the job when a signal has arrived, until this run has
  // made callers a new log: from then on the job goes to its end.
  JobFailure CheckSignals() {
    if (Exchanged()) return {};
    return progress_.CheckSignals();
  }
  // A process that has the file open as `handle` open, or may have, into
  // `*holder`. The failure of the look.
  JobFailure HolderOf(FileHandle handle, bool wait, std::optional<FileHolder>* holder);

  // The output of `field` in `folder`, into `*output`. The failure of a
  // name that the host cannot hold, or of a file of it in another letter
  // case, or the disk's.
  JobFailure ProbeOutput(Folder& folder, const NameField& field, OutputName* output);
  // One copy into `output`, named `what` in messages: a failure to read
  // is about callers, one to write about `what`; a signal stops it.
  JobFailure CopyTo(TemporaryOutput& output, std::string_view what, LogRange& range,
                    CopyTally& tally) {
    bool writing = false;
    bool stopped = false;
    JobFailure failure = JobFailureOf(LogCopy(progress_, *log_, range, tally, output.file(),
                                              &stopped, [&writing](bool now) { writing = now; }),
                                      JobAction::kRead);
    if (stopped) return progress_.CheckSignals();
    if (!failure) return failure;
    if (writing) failure.action = JobAction::kWrite;
    return About(failure, writing ? what : kCallersName);
  }
  // Whether the file that a run that died left under `output`'s final
  // name is byte for byte `output`, into `*same`. The disk's failure.
  JobFailure SameAsLeftOutput(TemporaryOutput& output, bool* same);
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
  // The name of callers in its folder, a symbolic link too, into `*name`:
  // kFileNotFound when there is none.
  JobFailure CallersName(std::string* name) {
    std::optional<std::string> found;
    if (JobFailure failure = folder_->Find(std::string(kCallersName), &found, true)) {
      return failure;
    }
    // No file of the name, by the rule of names: the system said nothing.
    if (!found) return RuleFailure(ErrorNumber::kFileNotFound, JobAction::kOpen, kCallersName);
    *name = *std::move(found);
    return {};
  }
  // Callers' name in its folder, or "callers" when there is none.
  JobFailure CallersNameOrDefault(std::string* name) {
    std::optional<std::string> found;
    if (JobFailure failure = folder_->Find(std::string(kCallersName), &found, true)) {
      return failure;
    }
    *name = found.value_or(std::string(kCallersName));
    return {};
  }
  // A flush, or for a run that is no dry run a sync, of `output`.
  JobFailure Finish(TemporaryOutput& output, std::string_view what) {
    if (options_.dry_run) return JobFailureOf(output.file().Flush(), JobAction::kWrite, what);
    return JobFailureOf(output.file().Sync(), JobAction::kSync, what);
  }
  JobFailure StartJournal();
  // The nonce of the job's own names, drawn once.
  void DrawNonce();
  // The new log of a replace refused before its first exchange, kept as
  // callers.new where no file has that name in any letter case, else
  // under the job's own name of round 1; `new_log_name_` says which.
  // The disk's failure.
  JobFailure KeepRefusedNewLog();

  const UnattendedOptions& options_;
  Drives& drives_;
  Disk& disk_;
  Processes& processes_;
  StderrProgress& progress_;
  std::chrono::milliseconds settle_time_;

  OutputName saved_name_;
  OutputName fresh_name_;
  RunIdentity who_;
  FileFacts callers_facts_;
  std::uint64_t nonce_ = 0;  // the journal's, and the round files' names
  // The new log's name once published: callers.new but for a replace.
  std::string new_log_name_{kNewCallersName};
  std::string notes_;  // what the run saw and did besides its job, for standard error
  std::chrono::steady_clock::time_point deadline_;  // of --wait, for every wait of the run
  bool earlier_changed_callers_ = false;            // a replace of an earlier run was finished
  bool another_run_working_ = false;                // a dry run found the folder's lock held
  // Destroyed in reverse order: the outputs (gone unless kept), the
  // CALLERS file, then the folders.
  std::optional<Folder> folder_;        // drive 0: callers and callers.new
  std::optional<Folder> saved_folder_;  // the saved file's, when another one
  std::optional<SplitSoFar> split_;
  // The CALLERS file as the split reads it, a piece at a time (a partial
  // last record completed with zeros).
  std::optional<LogReader> log_;
  // The journal of a replace, gone after the outputs unless kept.
  std::optional<JournalFile> journal_;
  std::optional<TemporaryOutput> saved_;
  std::optional<TemporaryOutput> fresh_;
  std::optional<ReplaceRounds> rounds_;
  std::optional<std::string> refusal_;  // why callers is not replaced
  bool replaced_ = false;
  std::uint64_t late_bytes_ = 0;  // late records the replace moved into callers
  std::string problem_after_replace_;
  std::string kept_in_;  // with a problem after the replace: what keeps late records
};

UnattendedResult UnattendedJob::Failed(JobFailure failure, std::string_view what,
                                       StatusRule status_of) {
  if (failure.stopped()) {
    UnattendedResult result;
    result.status = ExitStatus::kFailure;
    result.stopped_by = failure.signal_number;
    return result;
  }
  failure = About(std::move(failure), what);
  const std::string hint = FailureHint(drives_, {failure.number, failure.file, options_.saved});
  // A file of the log's folder is named with the folder that -C gave.
  const bool in_log_folder = failure.file == kCallersName || failure.file == kNewCallersName ||
                             failure.file == kJournalName;
  const std::string shown = in_log_folder && !options_.directory.empty()
                                ? options_.directory + "/" + failure.file
                                : failure.file;
  const std::string text = FailureText(failure, shown, hint);
  if (Exchanged()) {
    replaced_ = true;
    if (journal_) journal_->Keep();
    problem_after_replace_ = text;
    kept_in_ = rounds_ ? rounds_->keeping() : "";
    return Report();
  }
  UnattendedResult result;
  result.status =
      earlier_changed_callers_ ? ExitStatus::kReplacedButFailed : status_of(failure.number);
  result.message = FailureLine(text);
  return result;
}

// An output's name in the folder the job opened for it, checked as the
// name entry checks it: a name the host can hold, and no file of it in
// another letter case (kFileAlreadyExists); a file of exactly that name
// may be the output of a run that died.
JobFailure UnattendedJob::ProbeOutput(Folder& folder, const NameField& field, OutputName* output) {
  *output = OutputName{Drives::HostNameOf(field)};
  if (!IsUsableHostName(output->name)) {
    return RuleFailure(ErrorNumber::kBadFileName, JobAction::kCheckName, "", kOneEntryRule);
  }
  std::optional<std::string> found;
  if (JobFailure failure = folder.Find(output->name, &found)) return failure;
  if (found) {
    if (*found != output->name) {
      return RuleFailure(ErrorNumber::kFileAlreadyExists, JobAction::kCreate, "",
                         "'" + ShownName(*found) + "' has that name in another letter case");
    }
    output->exists = true;
  }
  return {};
}

std::vector<Folder*> UnattendedJob::Folders() {
  std::vector<Folder*> folders = {&*folder_};
  if (saved_folder_) folders.push_back(&*saved_folder_);
  return folders;
}

// The saved name, as the name entry takes it: parsed, on a drive that has
// a folder, a name the host can hold, and the name of neither CALLERS
// file. Whether a file has it is seen once its folder is open.
std::optional<UnattendedResult> UnattendedJob::CheckName() {
  const NameField& field = options_.saved_field;
  bool new_callers = false;
  bool callers = false;
  std::string directory;
  SystemFailure checked = NamesNewCallersFile(drives_, field, &new_callers);
  if (checked.ok() && !new_callers) checked = NamesCallersFile(drives_, field, &callers);
  if (checked.ok()) checked = drives_.Directory(field, &directory);
  if (JobFailure failure = JobFailureOf(checked, JobAction::kCheckName)) {
    if (failure.number == ErrorNumber::kDiskNotReady) failure.rule = "its drive has no folder";
    return Failed(failure, options_.saved, NameStatus);
  }
  if (new_callers) {
    return Failure(ExitStatus::kExists, options_.saved, "is the name of the new CALLERS file");
  }
  if (callers) {
    return Failure(ExitStatus::kExists, options_.saved, "is the name of the CALLERS file");
  }
  if (!IsUsableHostName(Drives::HostNameOf(field))) {
    return Failed(RuleFailure(ErrorNumber::kBadFileName, JobAction::kCheckName, ""), options_.saved,
                  NameStatus);
  }
  return std::nullopt;
}

// The folder of callers, and the saved file's when it is another one,
// each opened once.
std::optional<UnattendedResult> UnattendedJob::OpenFolders() {
  std::string directory;
  if (JobFailure failure =
          JobFailureOf(drives_.Directory(CallersField(), &directory), JobAction::kOpenFolder)) {
    return Failed(failure, FolderText(), FailureStatus);
  }
  if (JobFailure failure = Folder::Open(disk_, directory, &folder_)) {
    return Failed(failure, FolderText(), FailureStatus);
  }
  // The saved file's folder is reached through the saved name, which a
  // failure names.
  if (JobFailure failure = JobFailureOf(drives_.Directory(options_.saved_field, &directory),
                                        JobAction::kOpenFolder)) {
    return Failed(failure, options_.saved, NameStatus);
  }
  if (JobFailure failure = Folder::Open(disk_, directory, &saved_folder_)) {
    return Failed(failure, options_.saved, NameStatus);
  }
  bool same = false;
  if (JobFailure failure = saved_folder_->IsSameAs(*folder_, &same)) {
    return Failed(failure, options_.saved, NameStatus);
  }
  if (same) saved_folder_.reset();
  if (JobFailure failure = ProbeOutput(saved_folder_ ? *saved_folder_ : *folder_,
                                       options_.saved_field, &saved_name_)) {
    return Failed(failure, options_.saved, NameStatus);
  }
  return std::nullopt;
}

// The folder's lock, for the whole job, waited for up to --wait: under
// it, whatever the run finds was left by a run that is over. A dry run
// takes none; it notes one that another run holds.
std::optional<UnattendedResult> UnattendedJob::Lock() {
  for (;;) {
    bool locked = false;
    if (JobFailure failure =
            JobFailureOf(disk_.LockFolder(folder_->handle(), &locked), JobAction::kLock)) {
      return Failed(failure, FolderText(), FailureStatus);
    }
    if (locked && options_.dry_run) {
      if (JobFailure failure =
              JobFailureOf(disk_.UnlockFolder(folder_->handle()), JobAction::kLock)) {
        return Failed(failure, FolderText(), FailureStatus);
      }
    }
    if (locked) return std::nullopt;
    if (options_.dry_run) {
      another_run_working_ = true;
      notes_ += "logsnip: dry run: another run of logsnip is working in " +
                ShownName(FolderText()) + "; a run waits for it to end, up to --wait\n";
      return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) {
      return Failure(ExitStatus::kLocked, FolderText(),
                     "another run of logsnip is working in this folder (waited " +
                         std::to_string(options_.wait.count()) +
                         " seconds, as --wait allows); try again once it has ended");
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kHolderLookInterval, deadline_ - now));
    if (JobFailure stop = progress_.CheckSignals()) {
      return Failed(stop, FolderText(), FailureStatus);
    }
  }
}

JobFailure UnattendedJob::HolderOf(FileHandle handle, bool wait,
                                   std::optional<FileHolder>* holder) {
  const std::chrono::milliseconds time =
      wait ? std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::max(deadline_ - std::chrono::steady_clock::now(),
                          std::chrono::steady_clock::duration::zero()))
           : std::chrono::milliseconds(0);
  return WaitUntilNoHolder(
      processes_, handle, time, [this] { return CheckSignals(); }, holder);
}

// What runs before this one left (FinishEarlierJobs).
std::optional<UnattendedResult> UnattendedJob::FinishEarlier() {
  if (JobFailure failure =
          JobFailureOf(processes_.WhoRuns(&who_), JobAction::kExamine, FolderText())) {
    return Failed(failure, FolderText(), FailureStatus);
  }
  // What a dry run finds while another run works is that run's, not
  // anything an earlier run left: the run that waits for it judges it.
  if (another_run_working_) return std::nullopt;
  EarlierJobsContext context;
  context.options = &options_;
  context.folder = &*folder_;
  context.folders = Folders();
  context.folder_text = FolderText();
  if (JobFailure failure = CallersNameOrDefault(&context.callers_name)) {
    return Failed(failure, FolderText(), FailureStatus);
  }
  context.run_user = who_.user;
  if (JobFailure failure = folder_->Examine(context.callers_name, &context.callers)) {
    return Failed(failure, FolderText(), FailureStatus);
  }
  if (context.callers) {
    context.new_log_ownership = OwnershipFrom(*context.callers, who_, OutputKind::kNewCallers);
  }
  context.deadline = deadline_;
  context.settle_time = settle_time_;
  context.check_signals = [this] { return CheckSignals(); };
  context.holder_of = [this](FileHandle handle, bool wait, std::optional<FileHolder>* holder) {
    return HolderOf(handle, wait, holder);
  };
  EarlierJobs earlier;
  if (JobFailure failure = FinishEarlierJobs(context, &earlier, &earlier_changed_callers_)) {
    return Failed(failure, FolderText(), FailureStatus);
  }
  notes_ += earlier.notes;
  if (!earlier.status) {
    // An earlier job undone or finished may have removed or made a file
    // of the saved name: it is looked up again.
    if (JobFailure failure = ProbeOutput(saved_folder_ ? *saved_folder_ : *folder_,
                                         options_.saved_field, &saved_name_)) {
      return Failed(failure, options_.saved, NameStatus);
    }
    return std::nullopt;
  }
  UnattendedResult result;
  result.status = *earlier.status;
  result.report = earlier.report;
  return result;
}

// The CALLERS file, opened in its folder. Only a split by the folder's
// owner follows a symbolic link: a replace, and a run by anyone else, open
// callers itself and refuse a link; a run by anyone else also reads only
// a callers of the folder's owner, never a file that the owner may not
// read and put there (a hard link) for it to copy.
std::optional<UnattendedResult> UnattendedJob::OpenCallers() {
  std::string name;
  CallersOpening opening;
  JobFailure failure = CallersName(&name);
  if (!failure) {
    failure = OpenCallersIn(*folder_, name, who_.user, options_.replace, FolderText(), &opening);
  }
  if (failure) return Failed(failure, kCallersName, CallersStatus);
  if (opening.link && options_.replace) {
    return ReplaceRefused(SymbolicLinkReason(opening.link->target, opening.link->target_folder));
  }
  if (std::optional<std::string> why = opening.Refusal(FolderText())) {
    return Failure(ExitStatus::kFailure, kCallersName, *why);
  }
  std::optional<RecordFile> callers;
  if (JobFailure adopted = JobFailureOf(RecordFile::Adopt(disk_, opening.handle, false, &callers),
                                        JobAction::kOpen, kCallersName)) {
    return Failed(adopted, kCallersName, CallersStatus);
  }
  callers_facts_ = opening.facts;
  const std::int64_t record_count = RecordsIn(callers->length());
  split_.emplace(SplitSoFar{*std::move(callers), opening.handle, name, record_count, 0, {}, {}});
  return std::nullopt;
}

// What a replace needs, before anything is created: a new callers that
// the program may give the old one's owner and group, a log of whole
// records, and no other process that has callers open (waited for up to
// --wait).
std::optional<UnattendedResult> UnattendedJob::CheckReplace() {
  if (!options_.replace) return std::nullopt;
  if (!MayGiveOwner(who_, callers_facts_.owner) || !MayGiveGroup(who_, callers_facts_.group)) {
    return ReplaceRefused(OwnerReason(callers_facts_.owner, callers_facts_.group, who_.user));
  }
  if (callers_facts_.size % kRecordLength != 0) {
    return ReplaceRefused("it ends in a part of a record (" + std::to_string(callers_facts_.size) +
                          " bytes are no whole number of 64-byte records): the logger may be "
                          "writing a record; try again once it has written it, or split without "
                          "--replace");
  }
  // Another process that keeps callers open stops the replace before
  // anything is made (the exchange itself waits for it again).
  RoundsContext context;
  context.wait = options_.wait;
  context.deadline = deadline_;
  context.check_signals = [this] { return CheckSignals(); };
  context.holder_of = [this](FileHandle handle, bool wait, std::optional<FileHolder>* holder) {
    return HolderOf(handle, wait, holder);
  };
  bool leased = false;
  std::optional<std::string> holder;
  if (JobFailure failure =
          WaitUntilAlone(disk_, split_->callers_handle, context, true, &leased, &holder)) {
    return Failed(failure, kCallersName, FailureStatus);
  }
  if (holder) return ReplaceRefused(HolderReason(*holder, options_.wait));
  bool broken = false;
  if (leased) {
    if (JobFailure failure =
            JobFailureOf(disk_.ReleaseLease(split_->callers_handle, &broken), JobAction::kLease)) {
      return Failed(failure, kCallersName, FailureStatus);
    }
  }
  return std::nullopt;
}

// The search for the cut record, from the last record back to the first,
// reading the log backward a piece at a time (a file that shrank meanwhile
// reads as zeros past its new end); none for --on-or-before ends the job
// with a note. Then, but for a replace, "callers.new" must be absent, or
// left by a run that died.
std::optional<UnattendedResult> UnattendedJob::FindCut() {
  SplitSoFar& split = *split_;
  const CutTest is_cut = CutTestOf(options_);
  log_.emplace(disk_, split.callers_handle, split.callers.length());
  progress_.SearchStarted();
  LogReaderSource source(*log_);
  SearchProgress observer(progress_);
  const CutSearch search = SearchForCut(source, split.record_count, is_cut, &observer);
  if (search.outcome == CutSearch::Outcome::kStopped) {
    // The signal that the observer saw.
    return Failed(progress_.CheckSignals(), kCallersName, FailureStatus);
  }
  if (JobFailure failure = JobFailureOf(search.failure, JobAction::kRead, kCallersName)) {
    return Failed(failure, kCallersName, FailureStatus);
  }
  const std::int64_t cut = search.cut_record;
  std::string dates;
  if (cut == 0) {
    std::optional<DaySpan> span;
    if (JobFailure failure =
            JobFailureOf(LogDaySpan(*log_, &span), JobAction::kRead, kCallersName)) {
      return Failed(failure, kCallersName, FailureStatus);
    }
    dates = DaySpanText(span);
  }
  if (cut == 0) {
    progress_.SearchFoundNothing();
    if (options_.on_or_before) {
      // Nothing yet to archive (a month without calls), or the job was
      // done by an earlier run: a success that makes nothing.
      UnattendedResult result;
      result.report = NothingToCutNote(options_.date, dates,
                                       saved_name_.exists ? options_.saved : std::string());
      return result;
    }
    return Failure(ExitStatus::kDateNotFound, kCallersName,
                   "no record dated " + ShownName(options_.date) + dates);
  }
  split.cut_record = cut;
  // A replace neither needs nor makes callers.new: only a replace refused
  // before its first exchange keeps the new log there, where it is free.
  if (options_.replace) {
    fresh_name_ = OutputName{std::string(kNewCallersName)};
    return std::nullopt;
  }
  if (JobFailure failure = ProbeOutput(*folder_, NewCallersField(), &fresh_name_)) {
    return Failed(failure, kNewCallersName, NameStatus);
  }
  return std::nullopt;
}

// Both outputs, without names, each copied from the CALLERS file read
// forward a piece at a time, written in large writes and synced; for a replace both are first
// caught up with what callers gained meanwhile, then synced (a dry run only writes them, to see
// that it can).
std::optional<UnattendedResult> UnattendedJob::WriteOutputs() {
  if (JobFailure stop = progress_.CheckSignals()) return Failed(stop, kCallersName, FailureStatus);
  if (JobFailure failure = TemporaryOutput::Create(
          saved_folder_ ? *saved_folder_ : *folder_, saved_name_.name,
          OwnershipFrom(callers_facts_, who_,
                        saved_folder_ ? OutputKind::kSavedElsewhere : OutputKind::kSavedBeside),
          &saved_)) {
    return Failed(failure, options_.saved, NameStatus);
  }
  if (JobFailure failure = TemporaryOutput::Create(
          *folder_, fresh_name_.name, OwnershipFrom(callers_facts_, who_, OutputKind::kNewCallers),
          &fresh_)) {
    return Failed(failure, kNewCallersName, NameStatus);
  }

  SplitSoFar& split = *split_;
  const bool catch_up = options_.replace && !options_.dry_run;
  for (auto [output, range, tally, what] :
       {std::tuple{&*saved_, LogRange{Copy::kSaved, 1, split.cut_record}, &split.saved_tally,
                   std::string_view(options_.saved)},
        std::tuple{&*fresh_, LogRange{Copy::kNewCallers, split.cut_record + 1, split.record_count},
                   &split.new_tally, kNewCallersName}}) {
    // A failure to read is about callers, one to write about the output.
    progress_.CopyStarted(range.copy);
    if (JobFailure failure = CopyTo(*output, what, range, *tally)) {
      return Failed(failure, kCallersName, FailureStatus);
    }
    if (!catch_up) {
      if (JobFailure failure = Finish(*output, what)) return Failed(failure, what, FailureStatus);
    }
  }
  if (!catch_up) return std::nullopt;
  if (JobFailure failure = CatchUp(progress_, *folder_, split, saved_->file(), options_.saved,
                                   fresh_->file(), kNewCallersName, &refusal_)) {
    return Failed(failure, kCallersName, FailureStatus);
  }
  for (auto [output, what] : {std::pair{&*saved_, std::string_view(options_.saved)},
                              std::pair{&*fresh_, kNewCallersName}}) {
    if (JobFailure failure = Finish(*output, what)) return Failed(failure, what, FailureStatus);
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
    // For a replace only its journal may say what a run before it made.
    bool same = false;
    if (!options_.replace) {
      if (JobFailure failure = SameAsLeftOutput(*output, &same)) {
        return Failed(failure, what, NameStatus);
      }
    }
    if (!same) {
      return Failed(RuleFailure(ErrorNumber::kFileAlreadyExists, JobAction::kCreate, ""), what,
                    NameStatus);
    }
  }
  return std::nullopt;
}

JobFailure UnattendedJob::SameAsLeftOutput(TemporaryOutput& output, bool* same) {
  *same = false;
  Folder& folder = output.folder();
  FileHandle handle = -1;
  const SystemFailure opened = disk_.OpenInFolder(folder.handle(), output.final_name(),
                                                  OpenIntent::kReadNotFollowing, &handle);
  if (opened == ErrorNumber::kFileNotFound) return {};
  if (JobFailure failure = JobFailureOf(opened, JobAction::kOpen, output.final_name())) {
    return failure;
  }
  std::optional<RecordFile> left;  // holds the handle, closed on the way out
  if (JobFailure failure = JobFailureOf(RecordFile::Adopt(disk_, handle, false, &left),
                                        JobAction::kOpen, output.final_name())) {
    return failure;
  }
  return output.SameBytesAs(handle, output.final_name(), same);
}

// The dry run: what the checks and the copies found, nothing named.
std::optional<UnattendedResult> UnattendedJob::Decide() {
  if (!options_.dry_run) return std::nullopt;
  SplitSoFar& split = *split_;
  UnattendedResult result;
  LogRecord cut{};
  if (JobFailure failure =
          JobFailureOf(log_->Record(split.cut_record, &cut), JobAction::kRead, kCallersName)) {
    return Failed(failure, kCallersName, FailureStatus);
  }
  result.report =
      DryRunReport({split.record_count, split.callers.length(), split.cut_record, cut,
                    options_.saved, split.saved_tally, split.new_tally, saved_name_.exists,
                    fresh_name_.exists, options_.replace ? kCallersName : kNewCallersName});
  return result;
}

// Both outputs under their final names, never over a file (but for one
// that a run that died left, which stays as it is); then their folders
// made durable. A replace instead starts its journal first, then names
// the saved file and gives the new log a name of the job's own. From here
// no signal stops the job.
std::optional<UnattendedResult> UnattendedJob::Publish() {
  if (JobFailure stop = progress_.CheckSignals()) return Failed(stop, kCallersName, FailureStatus);
  const bool replace = options_.replace && !refusal_;
  if (replace) {
    if (JobFailure failure = StartJournal()) return Failed(failure, kJournalName, FailureStatus);
  }
  if (!saved_name_.exists) {
    if (JobFailure failure = saved_->Publish()) {
      return Failed(failure, options_.saved, NameStatus);
    }
  } else {
    saved_->DropTemporaryName();
  }
  if (replace) {
    if (JobFailure failure = fresh_->NameForRename(RoundFileName(nonce_, 1))) {
      return Failed(failure, kNewCallersName, FailureStatus);
    }
    new_log_name_ = RoundFileName(nonce_, 1);
  } else if (options_.replace) {
    if (JobFailure failure = KeepRefusedNewLog()) {
      return Failed(failure, kNewCallersName, NameStatus);
    }
  } else if (!fresh_name_.exists) {
    if (JobFailure failure = fresh_->Publish()) {
      return Failed(failure, kNewCallersName, NameStatus);
    }
  } else {
    fresh_->DropTemporaryName();
  }
  for (Folder* folder : Folders()) {
    if (JobFailure failure = folder->Sync()) {
      return Failed(failure, FolderText(folder), FailureStatus);
    }
  }
  return std::nullopt;
}

// The journal: what the job is and which files it made, synced and named
// before any other name changes.
JobFailure UnattendedJob::StartJournal() {
  SplitSoFar& split = *split_;
  DrawNonce();
  JournalJob job;
  job.date = options_.date;
  job.on_or_before = options_.on_or_before;
  job.saved = options_.saved;
  job.directory = options_.directory;
  if (JobFailure failure = MarkOf(disk_, split.callers_handle, callers_facts_,
                                  split.callers.length(), &job.callers)) {
    return failure;
  }
  if (saved_folder_) job.saved_folder = saved_folder_->path();
  job.saved_name = saved_name_.name;
  FileFacts facts;
  if (JobFailure failure = folder_->ExamineOpen(saved_->handle(), &facts)) return failure;
  if (JobFailure failure =
          MarkOf(disk_, saved_->handle(), facts, saved_->file().length(), &job.saved_file)) {
    return failure;
  }
  job.fresh_name = RoundFileName(nonce_, 1);
  if (JobFailure failure = folder_->ExamineOpen(fresh_->handle(), &facts)) return failure;
  if (JobFailure failure =
          MarkOf(disk_, fresh_->handle(), facts, fresh_->file().length(), &job.fresh)) {
    return failure;
  }
  return JournalFile::Start(*folder_, EncodeJournalStart(nonce_, job), &journal_);
}

void UnattendedJob::DrawNonce() {
  if (nonce_ != 0) return;
  if (getrandom(&nonce_, sizeof nonce_, 0) != static_cast<ssize_t>(sizeof nonce_)) {
    nonce_ =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(getpid());
  }
}

JobFailure UnattendedJob::KeepRefusedNewLog() {
  std::optional<std::string> found;
  if (JobFailure failure = folder_->Find(std::string(kNewCallersName), &found, true)) {
    return failure;
  }
  if (!found) {
    JobFailure failure = fresh_->Publish();
    if (!failure) {
      new_log_name_ = kNewCallersName;
      return {};
    }
    // Another entry than a file (a folder), or a file just made.
    if (failure.number != ErrorNumber::kFileAlreadyExists) return failure;
  }
  DrawNonce();
  const std::string name = RoundFileName(nonce_, 1);
  // In the rounds the new log has this name already.
  if (new_log_name_ != name) {
    if (JobFailure failure = fresh_->NameForRename(name)) return About(failure, name);
  }
  new_log_name_ = name;
  return {};
}

// The replace (ReplaceRounds): the new log takes callers' place in an
// exchange, and the records that reach the old one meanwhile follow it.
std::optional<UnattendedResult> UnattendedJob::Replace() {
  if (!options_.replace || refusal_) return std::nullopt;
  SplitSoFar& split = *split_;
  RoundsContext context;
  context.folder = &*folder_;
  context.journal = &*journal_;
  context.nonce = nonce_;
  context.callers_name = split.callers_name;
  context.ownership = OwnershipFrom(callers_facts_, who_, OutputKind::kNewCallers);
  context.wait = options_.wait;
  context.deadline = deadline_;
  context.settle_time = settle_time_;
  context.check_signals = [this] { return CheckSignals(); };
  context.holder_of = [this](FileHandle handle, bool wait, std::optional<FileHolder>* holder) {
    return HolderOf(handle, wait, holder);
  };
  rounds_.emplace(context);
  FileFacts fresh_facts;
  if (JobFailure failure = folder_->ExamineOpen(fresh_->handle(), &fresh_facts)) {
    return Failed(failure, kCallersName, FailureStatus);
  }
  const RoundFile live{split.callers_handle, callers_facts_, "", split.callers.length()};
  const RoundFile next{fresh_->handle(), fresh_facts, RoundFileName(nonce_, 1),
                       fresh_->file().length()};
  RoundsEnd end;
  const auto catch_up = [this, &split](std::optional<std::string>* why, std::uint64_t* known) {
    if (JobFailure failure = CatchUp(progress_, *folder_, split, saved_->file(), options_.saved,
                                     fresh_->file(), kNewCallersName, why)) {
      return failure;
    }
    if (JobFailure failure = Finish(*saved_, options_.saved)) return failure;
    if (JobFailure failure = Finish(*fresh_, kNewCallersName)) return failure;
    *known = split.callers.length();
    return JobFailure{};
  };
  if (JobFailure failure = rounds_->Run(live, next, catch_up, &end)) {
    return Failed(failure, kCallersName, FailureStatus);
  }
  if (end.refusal) {
    // Callers is as it was: the new log is kept, and the journal goes.
    refusal_ = end.refusal;
    if (JobFailure failure = KeepRefusedNewLog()) {
      return Failed(failure, kNewCallersName, NameStatus);
    }
    if (JobFailure failure = journal_->Remove()) {
      return Failed(failure, kJournalName, FailureStatus);
    }
    return std::nullopt;
  }
  replaced_ = true;
  saved_->Keep();
  fresh_->Keep();
  late_bytes_ = end.late_bytes;
  if (end.problem) {
    problem_after_replace_ = *end.problem;
    kept_in_ = end.kept_in;
  }
  return std::nullopt;
}

// A line for each output, made or found there already; both stay.
UnattendedResult UnattendedJob::Report() {
  saved_->Keep();
  fresh_->Keep();
  UnattendedResult result;
  result.callers_replaced = replaced_;
  result.report = FileLine(options_.saved, split_->saved_tally.kept, saved_->file().length(),
                           saved_name_.exists);
  if (replaced_) {
    // As a split counts callers.new, and the late records moved after it.
    result.report += FileLine(kCallersName, split_->new_tally.kept + RecordsIn(late_bytes_),
                              fresh_->file().length() + late_bytes_);
  } else {
    result.report += FileLine(new_log_name_, split_->new_tally.kept, fresh_->file().length(),
                              fresh_name_.exists);
  }
  if (!problem_after_replace_.empty()) {
    result.status = ExitStatus::kReplacedButFailed;
    result.message = ReplacedButFailedMessage(problem_after_replace_, kept_in_);
  } else if (refusal_) {
    result.status = ExitStatus::kFailure;
    result.message = NotReplacedMessage(*refusal_, options_.saved, new_log_name_);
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
  if (options.dry_run && result.status != ExitStatus::kDone && result.stopped_by == 0) {
    result.message += DryRunStoppedMessage();
  }
  return result;
}

}  // namespace logsnip
