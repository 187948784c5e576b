// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_EARLIER_JOBS_H_
#define LOGSNIP_COMMAND_LINE_EARLIER_JOBS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "command_line/folder.h"
#include "command_line/job_failure.h"
#include "command_line/temporary_output.h"
#include "log/disk.h"
#include "log/processes.h"

namespace logsnip {

// What a run found that runs before it left, and what it did with it.
struct EarlierJobs {
  // The run ends here: an unfinished replace that a run without
  // --replace must not touch (status 5), or a replace finished that was
  // this run's own job (status 0), or a problem once callers was replaced
  // (status 6).
  std::optional<ExitStatus> status;
  std::string report;  // for standard output, with `status`
  std::string notes;   // "logsnip: ..." lines for standard error
};

// What finishing an earlier job needs of the run.
struct EarlierJobsContext {
  const UnattendedOptions* options = nullptr;
  Folder* folder = nullptr;      // the log's, locked by the run
  std::vector<Folder*> folders;  // every folder of the run
  std::string folder_text;       // how the log's folder is named in messages
  std::string callers_name;      // callers' name in the folder
  std::uint32_t run_user = 0;
  std::optional<FileFacts> callers;  // callers as the run found it first
  Ownership new_log_ownership;       // of a new callers
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds settle_time{0};
  // The stop of the job when a signal has arrived, else none.
  std::function<JobFailure()> check_signals;
  std::function<JobFailure(FileHandle, bool wait, std::optional<FileHolder>*)> holder_of;
};

// Under the folder's lock, everything found belongs to a run that is
// over. Temporary files of the job's own (an ordinary file of one link,
// the run's user's or the log owner's) are removed; the job files of
// earlier versions of logsnip are noted and left alone; and the journal,
// where there is one, is believed only as far as it checks against the
// files it names (PlanRecovery): an unfinished replace is undone where it
// never changed callers, and finished where it did, as the journal's job
// would have; a journal that does not check is moved aside. A dry run
// changes nothing and notes what a run would do. What it found and did
// goes into `*found`; `*changed_callers` is set once callers is found to
// be another run's new log, even where the finish then fails. The disk's
// failure, about the file it was working on, or the stop by a signal that
// a wait for the holders of a file saw (context.holder_of).
JobFailure FinishEarlierJobs(const EarlierJobsContext& context, EarlierJobs* found,
                             bool* changed_callers);

// The command that finishes the replace of `journal`'s job.
std::string FinishingCommand(const std::string& directory, const std::string& date,
                             bool on_or_before, const std::string& saved);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_EARLIER_JOBS_H_
