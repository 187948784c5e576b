// SPDX-License-Identifier: MIT
#include "command_line/earlier_jobs.h"

#include <memory>
#include <utility>

#include "command_line/job_report.h"
#include "command_line/journal_file.h"
#include "command_line/leftover_names.h"
#include "command_line/name_text.h"
#include "command_line/replace_journal.h"
#include "command_line/replace_plan.h"
#include "command_line/replace_rounds.h"
#include "errors/error_number.h"
#include "errors/program_error.h"
#include "log/callers_names.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// A journal longer than this is none that logsnip wrote.
constexpr std::uint64_t kLongestJournal = 1 << 20;
// Names tried for a journal moved aside.
constexpr int kMostAsideNames = 100;

NameFacts NameFactsOf(Folder& folder, const std::string& name) {
  NameFacts facts;
  if (name.empty() || !IsUsableHostName(name)) return facts;
  const std::optional<FileFacts> found = folder.Examine(name);
  if (!found) return facts;
  facts.present = true;
  facts.ordinary = found->kind == FileFacts::Kind::kOrdinary;
  facts.device = found->device;
  facts.inode = found->inode;
  facts.size = found->size;
  facts.links = found->links;
  facts.owner = found->owner;
  return facts;
}

// A file of the folder opened for reading without following a link, or
// nothing when it is no ordinary file. Closed with the holder.
class OpenedFile {
 public:
  OpenedFile(Folder& folder, const std::string& name, OpenIntent intent) : disk_(folder.disk()) {
    const SystemFailure error = disk_.OpenInFolder(folder.handle(), name, intent, &handle_);
    if (error == ErrorNumber::kFileNotFound) return;
    RaiseIfFailed(error);
    RaiseIfFailed(disk_.ExamineOpen(handle_, &facts_));
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile() {
    if (handle_ >= 0) static_cast<void>(disk_.Close(handle_));
  }
  bool open() const { return handle_ >= 0; }
  FileHandle handle() const { return handle_; }
  const FileFacts& facts() const { return facts_; }
  // The handle is the caller's from here.
  FileHandle Release() { return std::exchange(handle_, -1); }

 private:
  Disk& disk_;
  FileHandle handle_ = -1;
  FileFacts facts_;
};

std::string JobText(const JournalJob& job) {
  return (job.on_or_before ? "--on-or-before " : "--date ") + ShownName(job.date) + " --saved " +
         ShownName(job.saved);
}

bool SameJob(const JournalJob& job, const UnattendedOptions& options) {
  return job.date == options.date && job.on_or_before == options.on_or_before &&
         job.saved == options.saved && job.directory == options.directory;
}

// Removes the temporary files that runs before this one left, and notes
// the job files of earlier versions.
void ClearTemporaries(const EarlierJobsContext& context, EarlierJobs& found,
                      std::string* working_on) {
  for (Folder* folder : context.folders) {
    *working_on = folder == context.folder ? context.folder_text : folder->path();
    bool removed = false;
    for (const std::string& name : folder->List()) {
      const std::optional<Leftover> leftover = LeftoverOf(name);
      if (!leftover) continue;
      if (leftover->kind != Leftover::Kind::kTemporary) {
        found.notes += "logsnip: " + ShownName(name) +
                       ": left by an earlier version of logsnip, and left alone; look at it and "
                       "remove it\n";
        continue;
      }
      const std::optional<FileFacts> facts = folder->Examine(name);
      if (!facts || facts->kind != FileFacts::Kind::kOrdinary || facts->links != 1 ||
          (facts->owner != context.run_user &&
           (!context.callers || facts->owner != context.callers->owner))) {
        continue;
      }
      if (context.options->dry_run) continue;
      RaiseIfFailed(folder->disk().RemoveFromFolder(folder->handle(), name));
      removed = true;
    }
    if (removed) folder->Sync();
  }
}

// Gives the journal a name of its own beside it, never over a file.
std::string MoveAside(Folder& folder) {
  const std::string from(kJournalName);
  for (int attempt = 1; attempt <= kMostAsideNames; ++attempt) {
    std::string to = from + "-unchecked-" + std::to_string(attempt);
    bool left = false;
    const SystemFailure error = folder.disk().PublishInFolder(folder.handle(), from, to, &left);
    if (error == ErrorNumber::kFileAlreadyExists) continue;
    RaiseIfFailed(error);
    if (left) RaiseIfFailed(folder.disk().RemoveFromFolder(folder.handle(), from));
    folder.Sync();
    return to;
  }
  Raise(ErrorNumber::kFileAlreadyExists);
}

// Removes `name` where it names the file the plan says, looked at once
// more just before.
void RemoveIfMarked(Folder& folder, const NameToRemove& name) {
  const std::optional<FileFacts> now = folder.Examine(name.name);
  if (!now || now->device != name.device || now->inode != name.inode) return;
  RaiseIfFailed(folder.disk().RemoveFromFolder(folder.handle(), name.name));
}

std::optional<std::uint32_t> PrefixChecksum(Disk& disk, const OpenedFile& file,
                                            std::uint64_t size) {
  if (!file.open() || file.facts().size < size) return std::nullopt;
  return MarkOf(disk, file.handle(), file.facts(), size).checksum;
}

}  // namespace

std::string FinishingCommand(const std::string& directory, const std::string& date,
                             bool on_or_before, const std::string& saved) {
  std::string command = "logsnip";
  if (!directory.empty()) command += " -C " + ShownName(directory);
  command += (on_or_before ? " --on-or-before " : " --date ") + ShownName(date);
  command += " --saved " + ShownName(saved) + " --replace";
  return command;
}

EarlierJobs FinishEarlierJobs(const EarlierJobsContext& context, std::string* working_on,
                              bool* changed_callers) {
  EarlierJobs found;
  ClearTemporaries(context, found, working_on);
  Folder& folder = *context.folder;
  Disk& disk = folder.disk();
  const UnattendedOptions& options = *context.options;
  const std::string journal_name(kJournalName);
  *working_on = journal_name;
  const std::optional<FileFacts> journal_facts = folder.Examine(journal_name);
  if (!journal_facts) return found;

  // The journal: the run's user's own ordinary file of one link, of a
  // length that a journal has, whose entries check.
  JournalReading reading;
  OpenedFile journal(folder, journal_name,
                     options.replace && !options.dry_run ? OpenIntent::kAppendNotFollowing
                                                         : OpenIntent::kReadNotFollowing);
  if (!journal.open()) {
    reading.why = "it is no ordinary file";
  } else if (journal.facts().owner != context.run_user || journal.facts().links != 1) {
    reading.why = "it is not a file that this user made";
  } else if (journal.facts().size > kLongestJournal) {
    reading.why = "it is longer than a journal";
  } else {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(journal.facts().size));
    std::size_t count = 0;
    RaiseIfFailed(disk.ReadAt(journal.handle(), 0, bytes, &count));
    bytes.resize(count);
    reading = ReadJournal(bytes);
  }

  RecoveryPlan plan;
  RecoveryFacts facts;
  std::unique_ptr<OpenedFile> callers;
  std::unique_ptr<Folder> saved_folder;
  if (reading.verdict == JournalReading::Verdict::kChecks) {
    const Journal& entries = reading.journal;
    facts.journal = entries;
    *working_on = context.callers_name;
    facts.callers = NameFactsOf(folder, context.callers_name);
    callers =
        std::make_unique<OpenedFile>(folder, context.callers_name, OpenIntent::kReadNotFollowing);
    if (callers->open() && !callers->facts().SameFileAs(FileFacts{.device = facts.callers.device,
                                                                  .inode = facts.callers.inode})) {
      facts.callers.present = false;  // it changed between the looks
    }
    facts.callers_read_checksum = PrefixChecksum(disk, *callers, entries.job.callers.size);
    for (const JournalRound& round : entries.rounds) {
      facts.callers_round_checksums.push_back(PrefixChecksum(disk, *callers, round.next.size));
      facts.nexts.push_back(NameFactsOf(folder, round.next_name));
    }
    facts.fresh = NameFactsOf(folder, entries.job.fresh_name);
    facts.fresh_published = NameFactsOf(folder, std::string(kNewCallersName));
    if (entries.job.saved_folder.empty()) {
      facts.saved = NameFactsOf(folder, entries.job.saved_name);
    } else {
      *working_on = entries.job.saved_folder;
      try {
        saved_folder = std::make_unique<Folder>(disk, entries.job.saved_folder);
        facts.saved = NameFactsOf(*saved_folder, entries.job.saved_name);
      } catch (const ProgramError& error) {
        if (error.number() != ErrorNumber::kDiskNotReady) throw;
      }
    }
    facts.log_owner = facts.callers.owner;
    facts.run_user = context.run_user;
    facts.replace = options.replace;
    facts.same_job = SameJob(entries.job, options);
    plan = PlanRecovery(facts);
  } else {
    plan.action = RecoveryPlan::Action::kMoveAside;
    plan.why = reading.why.empty() ? "its entries do not check" : reading.why;
  }

  const JournalJob& job = reading.journal.job;
  const std::string job_text = JobText(job);
  const std::string dry = options.dry_run ? "logsnip: dry run: " : "logsnip: ";
  switch (plan.action) {
    case RecoveryPlan::Action::kMoveAside: {
      *working_on = journal_name;
      if (options.dry_run) {
        found.notes += dry + journal_name + ": it does not check (" + plan.why +
                       "): a run moves it aside and leaves everything else alone\n";
      } else {
        const std::string aside = MoveAside(folder);
        found.notes += dry + journal_name + ": it does not check (" + plan.why +
                       "), so nothing was done with it; it is kept as " + ShownName(aside) +
                       " to look at\n";
      }
      return found;
    }
    case RecoveryPlan::Action::kRefuse:
      found.status = ExitStatus::kFailure;
      found.notes += "logsnip: " + context.folder_text + ": a replace (" + job_text +
                     ") is unfinished, and only a run with --replace may finish it; run \"" +
                     FinishingCommand(job.directory, job.date, job.on_or_before, job.saved) +
                     "\" first\n";
      return found;
    case RecoveryPlan::Action::kRollBack: {
      if (options.dry_run) {
        found.notes += dry + "a run first undoes the unfinished replace of an earlier run (" +
                       job_text + "), which never changed callers\n";
        return found;
      }
      for (const NameToRemove& name : plan.remove) {
        Folder& where = name.where == NameToRemove::Where::kSavedFolder && saved_folder
                            ? *saved_folder
                            : folder;
        *working_on = name.name;
        RemoveIfMarked(where, name);
        where.Sync();
      }
      *working_on = journal_name;
      JournalFile(folder, journal.Release(), reading.length).Remove();
      found.notes += "logsnip: undid the unfinished replace of an earlier run (" + job_text +
                     "), which never changed callers\n";
      return found;
    }
    case RecoveryPlan::Action::kRollForward: break;
  }

  // A replace that changed callers: finished as its job would have.
  if (options.dry_run) {
    found.notes += dry + "a run first finishes the replace of an earlier run (" + job_text +
                   "), which changed callers already\n";
    if (plan.job_is_this_run) {
      found.status = ExitStatus::kDone;
      found.report =
          "callers: the replace that an earlier run of this command began would be "
          "finished\n";
    }
    return found;
  }
  *changed_callers = true;
  for (const NameToRemove& name : plan.remove) {
    *working_on = name.name;
    RemoveIfMarked(folder, name);
  }
  if (!plan.remove.empty()) folder.Sync();
  const JournalRound& round = reading.journal.rounds[static_cast<std::size_t>(plan.round - 1)];
  *working_on = context.callers_name;
  RoundFile now{callers->handle(), callers->facts(), "", round.next.size};
  std::unique_ptr<OpenedFile> stale_file;
  std::optional<RoundFile> stale;
  if (plan.drain_stale) {
    *working_on = round.next_name;
    stale_file =
        std::make_unique<OpenedFile>(folder, round.next_name, OpenIntent::kReadNotFollowing);
    if (stale_file->open() && stale_file->facts().device == round.live.device &&
        stale_file->facts().inode == round.live.inode) {
      stale =
          RoundFile{stale_file->handle(), stale_file->facts(), round.next_name, round.live.size};
    }
  }
  JournalFile journal_file(folder, journal.Release(), reading.length);
  RoundsContext rounds_context;
  rounds_context.folder = &folder;
  rounds_context.journal = &journal_file;
  rounds_context.nonce = reading.journal.nonce;
  rounds_context.callers_name = context.callers_name;
  rounds_context.ownership = context.new_log_ownership;
  rounds_context.wait = options.wait;
  rounds_context.deadline = context.deadline;
  rounds_context.settle_time = context.settle_time;
  rounds_context.check_signals = context.check_signals;
  rounds_context.holder_of = context.holder_of;
  ReplaceRounds rounds(rounds_context);
  *working_on = context.callers_name;
  const RoundsEnd end = rounds.Resume(plan.round, now, stale);
  const auto late = static_cast<std::int64_t>(end.late_bytes / kRecordLength);
  if (end.problem) {
    found.status = ExitStatus::kReplacedButFailed;
    found.notes += ReplacedButFailedMessage(
        "the replace of an earlier run (" + job_text + "): " + *end.problem, end.kept_in);
    return found;
  }
  if (plan.job_is_this_run) {
    found.status = ExitStatus::kDone;
    found.report = EarlierReplaceLine(late);
    return found;
  }
  found.notes += "logsnip: finished the replace of an earlier run (" + job_text +
                 ") first: " + std::to_string(late) + " late records moved to callers\n";
  return found;
}

}  // namespace logsnip
