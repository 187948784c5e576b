// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_UNATTENDED_RUN_H_
#define LOGSNIP_COMMAND_LINE_UNATTENDED_RUN_H_

#include <chrono>
#include <string>

#include "command_line/command_line.h"
#include "command_line/stderr_progress.h"
#include "log/drives.h"
#include "log/processes.h"

namespace logsnip {

// How the command-line job ended.
struct UnattendedResult {
  ExitStatus status = ExitStatus::kDone;
  std::string report;             // for standard output: a line per output, written
                                  // or there already (for a dry run, what would be),
                                  // or the note of a job with nothing to do
  std::string message;            // for standard error: "logsnip: <what>: <message>"
                                  // lines, empty when there is nothing to tell
  bool callers_replaced = false;  // the new callers took the old one's place
  // The signal that stopped the job, 0 for none: the job cleaned up as
  // for a failure, and nothing else of the result is to be told (status
  // is kFailure); the caller ends by that signal.
  int stopped_by = 0;
};

// The split of the command-line form, with the rules of the interactive
// run: the saved name's checks (the name rules, the new CALLERS file's
// name, an existing file in any letter case), the CALLERS file, the search
// for the final date (or the last day on or before it, where none is a
// success that makes nothing, with a note), "callers.new" (but for a
// replace, which neither needs nor makes it), then both copies. Each
// output is made as a file without a name (or, where the file system
// cannot make one, under a temporary name of its own beside its final
// one), written in pieces of up to 2 MiB, synced, and published without
// replacing anything, then its folder is synced; on any failure or signal
// every file it made (and an output already published by this run) is
// removed. With `replace`, the new log then takes the place of callers by
// an exchange of the two names, journaled first, once the job holds a
// write lease on callers (or, where no lease can be had, no process that
// `processes` knows of has it open or may have); records that reached the
// old callers after that are moved to the new log in later rounds, each a
// file built privately and exchanged in turn. A writer that opened callers
// just before an exchange is given `settle_time` before the old file is
// looked at. A replace refused before it changed callers keeps the new log
// as callers.new where that name is free, else under the job's own name,
// which the message gives. `options` are as ParseCommandLine accepts
// them. Failures come back in the result, and so does a signal that
// `progress` saw before callers was replaced (`stopped_by`), once the
// files it made are gone.
UnattendedResult RunUnattended(const UnattendedOptions& options, Drives& drives,
                               Processes& processes, StderrProgress& progress,
                               std::chrono::milliseconds settle_time);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_UNATTENDED_RUN_H_
