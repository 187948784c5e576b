// SPDX-License-Identifier: MIT
#include "command_line/earlier_jobs.h"

#include <memory>
#include <utility>

#include "command_line/job_failure.h"
#include "command_line/job_report.h"
#include "command_line/journal_file.h"
#include "command_line/leftover_names.h"
#include "command_line/name_text.h"
#include "command_line/replace_journal.h"
#include "command_line/replace_plan.h"
#include "command_line/replace_rounds.h"
#include "errors/error_number.h"
#include "log/callers_names.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// A journal longer than this is none that logsnip wrote.
constexpr std::uint64_t kLongestJournal = 1 << 20;
// Names tried for a journal moved aside.
constexpr int kMostAsideNames = 100;

// Clears `*facts` first, so an empty name, a name the host cannot use and a name with no entry all
// come back as "not present" without a failure. Only a look that itself fails is returned.
// `present` and `ordinary` are kept apart, since a folder or a link can stand under the name
// without being an ordinary file.
JobFailure NameFactsOf(Folder& folder, const std::string& name, NameFacts* facts) {
  *facts = NameFacts{};
  if (name.empty() || !IsUsableHostName(name)) return {};
  std::optional<FileFacts> found;
  if (JobFailure failure = folder.Examine(name, &found)) return failure;
  if (!found) return {};
  facts->present = true;
  facts->ordinary = found->kind == FileFacts::Kind::kOrdinary;
  facts->device = found->device;
  facts->inode = found->inode;
  facts->size = found->size;
  facts->links = found->links;
  facts->owner = found->owner;
  return {};
}

// A file of the folder opened for reading without following a link, or
// nothing when it is no ordinary file. Closed with the holder.
class OpenedFile {
 public:
  // Keeps a reference to the folder's disk, not to the folder, so the disk must outlive this
  // holder.
  explicit OpenedFile(Folder& folder) : disk_(folder.disk()) {}
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile() {
    // A handle of -1 means that nothing is held, either because Open found no file or because
    // Release gave the handle away.
    if (handle_ >= 0) static_cast<void>(disk_.Close(handle_));
  }
  // Opens `name` of `folder` as `intent` says; not open when it is no
  // ordinary file. The disk's failure.
  JobFailure Open(Folder& folder, const std::string& name, OpenIntent intent) {
    const SystemFailure error = disk_.OpenInFolder(folder.handle(), name, intent, &handle_);
    // A missing file is no failure here: the holder stays closed, and callers must ask open()
    // before they use the handle or the facts.
    if (error == ErrorNumber::kFileNotFound) {
      handle_ = -1;
      return {};
    }
    if (error != ErrorNumber::kNone) {
      handle_ = -1;
      return About(JobFailureOf(error, JobAction::kOpen, name), name);
    }
    // The facts are read through the open handle, not by name, so they describe the file that was
    // opened even if the name has since been given to another. When this fails the handle stays
    // set, and the destructor closes it.
    return About(JobFailureOf(disk_.ExamineOpen(handle_, &facts_), JobAction::kExamine, name),
                 name);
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

// Compares the options as they were typed, so the same day written in two ways counts as two jobs.
// The wait, --replace and --quiet play no part.
bool SameJob(const JournalJob& job, const UnattendedOptions& options) {
  return job.date == options.date && job.on_or_before == options.on_or_before &&
         job.saved == options.saved && job.directory == options.directory;
}

// Removes the temporary files that runs before this one left, and notes
// the job files of earlier versions.
JobFailure ClearTemporaries(const EarlierJobsContext& context, EarlierJobs& found) {
  for (Folder* folder : context.folders) {
    const std::string folder_text = folder == context.folder ? context.folder_text : folder->path();
    bool removed = false;
    std::vector<std::string> names;
    if (JobFailure failure = folder->List(&names)) return About(failure, folder_text);
    for (const std::string& name : names) {
      const std::optional<Leftover> leftover = LeftoverOf(name);
      if (!leftover) continue;
      // Notes are made in a dry run too, because nothing is changed by them.
      if (leftover->kind != Leftover::Kind::kTemporary) {
        found.notes += "logsnip: " + ShownName(name) +
                       ": left by an earlier version of logsnip, and left alone; look at it and "
                       "remove it\n";
        continue;
      }
      std::optional<FileFacts> facts;
      if (JobFailure failure = folder->Examine(name, &facts)) return About(failure, folder_text);
      // A temporary name alone is not enough to remove a file. It must be ordinary, have a single
      // link, and belong to the run's user or to the owner of callers; when callers was not found,
      // only the run's user counts.
      if (!facts || facts->kind != FileFacts::Kind::kOrdinary || facts->links != 1 ||
          (facts->owner != context.run_user &&
           (!context.callers || facts->owner != context.callers->owner))) {
        continue;
      }
      if (context.options->dry_run) continue;
      if (JobFailure failure = JobFailureOf(folder->disk().RemoveFromFolder(folder->handle(), name),
                                            JobAction::kRemove, name)) {
        return About(failure, folder_text);
      }
      removed = true;
    }
    // One sync for each folder, after its last removal, and none where nothing was removed.
    if (removed) {
      if (JobFailure failure = folder->Sync()) return About(failure, folder_text);
    }
  }
  return {};
}

// Gives the journal a name of its own beside it, never over a file, into
// `*aside`.
JobFailure MoveAside(Folder& folder, std::string* aside) {
  const std::string from(kJournalName);
  // Tries "-unchecked-1", then "-unchecked-2" and so on up to 100; only a name already taken leads
  // to the next, and any other error ends the search.
  for (int attempt = 1; attempt <= kMostAsideNames; ++attempt) {
    std::string to = from + "-unchecked-" + std::to_string(attempt);
    bool left = false;
    const SystemFailure error = folder.disk().PublishInFolder(folder.handle(), from, to, &left);
    if (error == ErrorNumber::kFileAlreadyExists) continue;
    if (JobFailure failure = JobFailureOf(error, JobAction::kName, to)) {
      return failure;
    }
    // `left` says that the journal still stands under its old name as well, so that name is
    // removed here; otherwise the next run would find the same journal again.
    if (left) {
      if (JobFailure failure = JobFailureOf(folder.disk().RemoveFromFolder(folder.handle(), from),
                                            JobAction::kRemove, from)) {
        return failure;
      }
    }
    *aside = to;
    return folder.Sync();
  }
  return RuleFailure(ErrorNumber::kFileAlreadyExists, JobAction::kName, from,
                     "every name for a journal moved aside is taken");
}

// Removes `name` where it names the file the plan says, looked at once
// more just before.
JobFailure RemoveIfMarked(Folder& folder, const NameToRemove& name) {
  std::optional<FileFacts> now;
  if (JobFailure failure = folder.Examine(name.name, &now)) return failure;
  // A name that is gone, or that now names a file with another device or inode, is left alone and
  // counts as success, so undoing the same job twice does no harm.
  if (!now || now->device != name.device || now->inode != name.inode) return {};
  return JobFailureOf(folder.disk().RemoveFromFolder(folder.handle(), name.name),
                      JobAction::kRemove, name.name);
}

// Gives no checksum, and no failure, when the file is not open or is shorter than `size`. A longer
// file is fine: with a recorded size of 4000, a file of 4200 bytes is marked over 4000, while one
// of 3900 gives none.
JobFailure PrefixChecksum(Disk& disk, const OpenedFile& file, std::uint64_t size,
                          std::optional<std::uint32_t>* checksum) {
  checksum->reset();
  if (!file.open() || file.facts().size < size) return {};
  FileMark mark;
  if (JobFailure failure = MarkOf(disk, file.handle(), file.facts(), size, &mark)) return failure;
  *checksum = mark.checksum;
  return {};
}

}  // namespace

// With an empty directory the -C part is left out, giving "logsnip --date D --saved S --replace".
// ShownName is applied to each value that was typed, so the line can go into a message.
std::string FinishingCommand(const std::string& directory, const std::string& date,
                             bool on_or_before, const std::string& saved) {
  std::string command = "logsnip";
  if (!directory.empty()) command += " -C " + ShownName(directory);
  command += (on_or_before ? " --on-or-before " : " --date ") + ShownName(date);
  command += " --saved " + ShownName(saved) + " --replace";
  return command;
}

// Works in a fixed order: clear temporaries, read the journal, gather facts on each file it names,
// let PlanRecovery decide, then act. Facts are gathered without changing anything, so a dry run
// goes the same way up to the action. Where `status` stays empty the caller may go on with its own
// job.
JobFailure FinishEarlierJobs(const EarlierJobsContext& context, EarlierJobs* result,
                             bool* changed_callers) {
  EarlierJobs& found = *result;
  found = EarlierJobs{};
  if (JobFailure failure = ClearTemporaries(context, found)) return failure;
  Folder& folder = *context.folder;
  Disk& disk = folder.disk();
  const UnattendedOptions& options = *context.options;
  const std::string journal_name(kJournalName);
  std::optional<FileFacts> journal_facts;
  if (JobFailure failure = folder.Examine(journal_name, &journal_facts)) {
    return About(failure, journal_name);
  }
  // Without a journal no replace is unfinished; notes made while clearing temporaries are still in
  // `*result`.
  if (!journal_facts) return {};

  // The journal: the run's user's own ordinary file of one link, of a
  // length that a journal has, whose entries check.
  JournalReading reading;
  OpenedFile journal(folder);
  if (JobFailure failure =
          journal.Open(folder, journal_name,
                       options.replace && !options.dry_run ? OpenIntent::kAppendNotFollowing
                                                           : OpenIntent::kReadNotFollowing)) {
    return failure;
  }
  // These tests come before any byte is read, and the length test bounds the buffer below: a
  // journal of exactly 1048576 bytes is still read, one byte more is not.
  if (!journal.open()) {
    reading.why = "it is no ordinary file";
  } else if (journal.facts().owner != context.run_user || journal.facts().links != 1) {
    reading.why = "it is not a file that this user made";
  } else if (journal.facts().size > kLongestJournal) {
    reading.why = "it is longer than a journal";
  } else {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(journal.facts().size));
    std::size_t count = 0;
    if (JobFailure failure = JobFailureOf(disk.ReadAt(journal.handle(), 0, bytes, &count),
                                          JobAction::kRead, journal_name)) {
      return About(failure, journal_name);
    }
    // The read may give fewer bytes than the size seen before, so only those that arrived are
    // checked.
    bytes.resize(count);
    reading = ReadJournal(bytes);
  }

  RecoveryPlan plan;
  RecoveryFacts facts;
  OpenedFile callers(folder);
  std::optional<Folder> saved_folder;
  if (reading.verdict == JournalReading::Verdict::kChecks) {
    const Journal& entries = reading.journal;
    facts.journal = entries;
    const std::string& callers_name = context.callers_name;
    if (JobFailure failure = NameFactsOf(folder, callers_name, &facts.callers))
      return About(failure, callers_name);
    if (JobFailure failure = callers.Open(folder, callers_name, OpenIntent::kReadNotFollowing)) {
      return About(failure, callers_name);
    }
    // callers was looked at by name and then opened, two separate steps. If they met different
    // files, the facts and the checksums would not belong together, so callers is treated as
    // absent.
    if (callers.open() && !callers.facts().SameFileAs(FileFacts{.device = facts.callers.device,
                                                                .inode = facts.callers.inode})) {
      facts.callers.present = false;  // it changed between the looks
    }
    if (JobFailure failure =
            PrefixChecksum(disk, callers, entries.job.callers.size, &facts.callers_read_checksum)) {
      return About(failure, callers_name);
    }
    // Each round adds one entry to both lists, even an empty checksum or a missing file, so that
    // entry i of each list belongs to round i of the journal.
    for (const JournalRound& round : entries.rounds) {
      std::optional<std::uint32_t> checksum;
      if (JobFailure failure = PrefixChecksum(disk, callers, round.next.size, &checksum)) {
        return About(failure, callers_name);
      }
      facts.callers_round_checksums.push_back(checksum);
      NameFacts next;
      if (JobFailure failure = NameFactsOf(folder, round.next_name, &next))
        return About(failure, callers_name);
      facts.nexts.push_back(next);
    }
    if (JobFailure failure = NameFactsOf(folder, entries.job.fresh_name, &facts.fresh)) {
      return About(failure, callers_name);
    }
    if (JobFailure failure =
            NameFactsOf(folder, std::string(kNewCallersName), &facts.fresh_published)) {
      return About(failure, callers_name);
    }
    // An empty folder in the journal means that the saved file lies in the log's own folder.
    if (entries.job.saved_folder.empty()) {
      if (JobFailure failure = NameFactsOf(folder, entries.job.saved_name, &facts.saved)) {
        return About(failure, callers_name);
      }
    } else {
      const std::string& saved_path = entries.job.saved_folder;
      if (JobFailure failure = Folder::Open(disk, saved_path, &saved_folder)) {
        // A saved folder that is not ready does not stop the recovery: `facts.saved` then stays as
        // cleared, and the plan is made without it. Any other failure to open it ends the run's
        // look here.
        if (failure.number != ErrorNumber::kDiskNotReady) return About(failure, saved_path);
      } else if (JobFailure named =
                     NameFactsOf(*saved_folder, entries.job.saved_name, &facts.saved)) {
        named.file = saved_path;
        return named;
      }
    }
    facts.log_owner = facts.callers.owner;
    facts.run_user = context.run_user;
    facts.replace = options.replace;
    facts.same_job = SameJob(entries.job, options);
    // PlanRecovery alone chooses the action; the code below carries it out.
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
      if (options.dry_run) {
        found.notes += dry + journal_name + ": it does not check (" + plan.why +
                       "): a run moves it aside and leaves everything else alone\n";
      } else {
        std::string aside;
        if (JobFailure failure = MoveAside(folder, &aside)) return About(failure, journal_name);
        found.notes += dry + journal_name + ": it does not check (" + plan.why +
                       "), so nothing was done with it; it is kept as " + ShownName(aside) +
                       " to look at\n";
      }
      // No status is set, so the run goes on with its own job once the journal is out of the way.
      return {};
    }
    case RecoveryPlan::Action::kRefuse:
      // This holds for a dry run as well: the run ends with status 5 and names the command that
      // finishes the job.
      found.status = ExitStatus::kFailure;
      found.notes += "logsnip: " + context.folder_text + ": a replace (" + job_text +
                     ") is unfinished, and only a run with --replace may finish it; run \"" +
                     FinishingCommand(job.directory, job.date, job.on_or_before, job.saved) +
                     "\" first\n";
      return {};
    case RecoveryPlan::Action::kRollBack: {
      if (options.dry_run) {
        found.notes += dry + "a run first undoes the unfinished replace of an earlier run (" +
                       job_text + "), which never changed callers\n";
        return {};
      }
      // Each removal is synced before the journal goes. If the run stops halfway, the journal is
      // still there and a later run can undo the rest.
      for (const NameToRemove& name : plan.remove) {
        Folder& where = name.where == NameToRemove::Where::kSavedFolder && saved_folder
                            ? *saved_folder
                            : folder;
        if (JobFailure failure = RemoveIfMarked(where, name)) return About(failure, name.name);
        if (JobFailure failure = where.Sync()) return About(failure, name.name);
      }
      // Release hands the journal's handle over, so that the holder above does not close it a
      // second time.
      if (JobFailure failure = JournalFile(folder, journal.Release(), reading.length).Remove()) {
        return About(failure, journal_name);
      }
      found.notes += "logsnip: undid the unfinished replace of an earlier run (" + job_text +
                     "), which never changed callers\n";
      return {};
    }
    case RecoveryPlan::Action::kRollForward: break;
  }

  // A replace that changed callers: finished as its job would have.
  if (options.dry_run) {
    found.notes += dry + "a run first finishes the replace of an earlier run (" + job_text +
                   "), which changed callers already\n";
    // When the unfinished job is the very one asked for, the dry run ends here with status 0 and a
    // report; for another job only the note is added and the run goes on.
    if (plan.job_is_this_run) {
      found.status = ExitStatus::kDone;
      found.report =
          "callers: the replace that an earlier run of this command began would be "
          "finished\n";
    }
    return {};
  }
  *changed_callers = true;
  for (const NameToRemove& name : plan.remove) {
    if (JobFailure failure = RemoveIfMarked(folder, name)) return About(failure, name.name);
  }
  if (!plan.remove.empty()) {
    if (JobFailure failure = folder.Sync()) {
      return About(failure, plan.remove.back().name);
    }
  }
  // The plan counts rounds from 1, so round 1 is entry 0; `plan.round` must lie between 1 and the
  // number of rounds in the journal.
  const JournalRound& round = reading.journal.rounds[static_cast<std::size_t>(plan.round - 1)];
  // The handle is only lent: `callers` still owns and closes it, so it has to stay alive until
  // Resume is done.
  RoundFile now{callers.handle(), callers.facts(), "", round.next.size};
  OpenedFile stale_file(folder);
  std::optional<RoundFile> stale;
  if (plan.drain_stale) {
    if (JobFailure failure =
            stale_file.Open(folder, round.next_name, OpenIntent::kReadNotFollowing)) {
      return failure;
    }
    // The file under the round's next name is drained only if its device and inode are those the
    // journal recorded as the live log of that round. Anything else there leaves `stale` empty.
    if (stale_file.open() && stale_file.facts().device == round.live.device &&
        stale_file.facts().inode == round.live.inode) {
      stale = RoundFile{stale_file.handle(), stale_file.facts(), round.next_name, round.live.size};
    }
  }
  JournalFile journal_file(folder, journal.Release(), reading.length);
  RoundsContext rounds_context;
  rounds_context.folder = &folder;
  rounds_context.journal = &journal_file;
  // The rounds go on under the nonce of the earlier run, read from its journal, while the wait,
  // the deadline and the signal check are those of this run.
  rounds_context.nonce = reading.journal.nonce;
  rounds_context.callers_name = context.callers_name;
  rounds_context.ownership = context.new_log_ownership;
  rounds_context.wait = options.wait;
  rounds_context.deadline = context.deadline;
  rounds_context.settle_time = context.settle_time;
  rounds_context.check_signals = context.check_signals;
  rounds_context.holder_of = context.holder_of;
  ReplaceRounds rounds(rounds_context);
  RoundsEnd end;
  // A failure here is returned with `*changed_callers` already true, so the caller can tell that
  // callers is no longer the old log.
  if (JobFailure failure = rounds.Resume(plan.round, now, stale, &end)) {
    return About(failure, context.callers_name);
  }
  // Whole records only: bytes worth two and a half records count as 2.
  const auto late = static_cast<std::int64_t>(end.late_bytes / kRecordLength);
  // A problem that the rounds report in `end` is not returned as a failure. It ends the run with
  // status 6, even when the replace belonged to another job, and the message is given
  // `end.kept_in` along with it.
  if (end.problem) {
    found.status = ExitStatus::kReplacedButFailed;
    found.notes += ReplacedButFailedMessage(
        "the replace of an earlier run (" + job_text + "): " + *end.problem, end.kept_in);
    return {};
  }
  // The job asked for is now done, so the run ends with status 0 instead of splitting the log
  // again. For another job's replace only a note is left, and this run's own split can follow.
  if (plan.job_is_this_run) {
    found.status = ExitStatus::kDone;
    found.report = EarlierReplaceLine(late);
    return {};
  }
  found.notes += "logsnip: finished the replace of an earlier run (" + job_text +
                 ") first: " + std::to_string(late) + " late records moved to callers\n";
  return {};
}

}  // namespace logsnip
