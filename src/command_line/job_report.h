// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_JOB_REPORT_H_
#define LOGSNIP_COMMAND_LINE_JOB_REPORT_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "command_line/job_failure.h"
#include "errors/error_number.h"
#include "log/disk.h"
#include "log/log_record.h"
#include "log/log_split.h"
#include "log/processes.h"

namespace logsnip {

// The texts of the command-line job: the lines of its report on standard
// output, and its messages for standard error, each ending in a line end.
// The names, paths and links' targets that a message repeats are shown as
// ShownName shows them.

// "NAME: N records, B bytes": a file that the job wrote; with `there`,
// "NAME: there already, N records, B bytes": a file that an earlier run
// left, byte for byte what this one would write, which it did not write.
std::string FileLine(std::string_view name, std::int64_t records, std::uint64_t bytes,
                     bool there = false);

// What a dry run decided: the CALLERS file (`record_count` records of
// `callers_bytes` bytes), the cut record and its 64 bytes shown safely, and
// what each output would hold, and whether an earlier run left it there
// already, byte for byte.
struct DryRun {
  std::int64_t record_count;
  std::uint64_t callers_bytes;
  std::int64_t cut_record;
  const LogRecord& cut;
  std::string_view saved_name;
  const CopyTally& saved_tally;
  const CopyTally& new_tally;
  bool saved_there = false;
  bool new_there = false;
  // What the new log will be: callers.new, or callers for a replace.
  std::string_view new_name = "callers.new";
};
std::string DryRunReport(const DryRun& dry_run);

// "logsnip: TEXT" and a line end: the message of a failure that says its
// file itself (FailureText).
std::string FailureLine(std::string_view text);
// "logsnip: WHAT: MESSAGE": a failure about WHAT (a file, a folder); an
// empty WHAT, a name given empty, shows as "(empty name)".
std::string FailureMessage(std::string_view what, std::string_view message);
// The message of `failure` in the terms of the system's tools, without
// "logsnip: " and the line end: "cannot ACTION 'FILE'", then ": " and the
// system's reason (strerror of its errno; with none, the rule it broke in
// words), "; " and `hint` where there is one, and " (error N)", the
// program's error number. FILE is `shown_file` (the failure's file as the
// message names it), with " for 'FILE'" after the call's own path where
// that is another one. Never fails.
std::string FailureText(const JobFailure& failure, std::string_view shown_file,
                        std::string_view hint);
// The reason of an error number that the system gave no errno for, in
// words. Never fails.
std::string_view ReasonOf(ErrorNumber number);
// The note of an --on-or-before job that found no record on or before
// `date`, so made nothing: `dates` as DaySpanText gives the log's, and
// `saved_there` the saved name where a file has it already (an earlier
// run's), else empty.
std::string NothingToCutNote(std::string_view date, std::string_view dates,
                             std::string_view saved_there);
// The CALLERS file stays as it is, for `why`; the saved file is kept, and
// the new log under `new_log_name`: callers.new, or, where a file has that
// name, the job's own name, which the message gives.
std::string NotReplacedMessage(std::string_view why, std::string_view saved_name,
                               std::string_view new_log_name);
// --replace refused before anything was created, for `why`.
std::string ReplaceRefusedMessage(std::string_view why);
// Why --replace refuses a callers that is a symbolic link to `target`;
// `target_folder` is the folder to run it in instead, empty for a link
// within the folder.
std::string SymbolicLinkReason(std::string_view target, std::string_view target_folder);
// Why a run by another user than the owner of the log's folder refuses a
// callers that is a symbolic link to `target`; `folder_owner` is the
// owner as UserText shows it, `target_folder` as for SymbolicLinkReason.
std::string LinkNotFollowedReason(std::string_view target, std::string_view target_folder,
                                  std::string_view folder_owner);
// Why a run by another user than the owner of the log's folder `folder`
// refuses a callers of another owner; both owners as UserText shows them.
std::string ForeignCallersReason(std::string_view callers_owner, std::string_view folder,
                                 std::string_view folder_owner);
// Why --replace refuses a callers of `owner` and `group` to a run by
// `user` that may not give a file to them.
std::string OwnerReason(std::uint32_t owner, std::uint32_t group, std::uint32_t user);
// Why --replace refuses a callers that `process` kept open for `wait`.
// "process 4242 (logger)"; for one whose open files could not be
// examined ", whose open files logsnip may not see," after it; pid 0 is a
// process that a look had no time for.
std::string ProcessText(const FileHolder& holder);

std::string HolderReason(std::string_view process, std::chrono::seconds wait);
// The CALLERS file was replaced, and then `what_failed`: the records that
// reached the old file meanwhile are kept in `kept_in`, under its name, or
// (`kept_in` empty, the old file's own name gone) are in callers already.
std::string ReplacedButFailedMessage(std::string_view what_failed, std::string_view kept_in);
// What a dry run that met a failure adds to its message.
std::string DryRunStoppedMessage();
// "callers: ..." for the replace of an earlier run that this one finished,
// with `late_records` added to callers.
std::string EarlierReplaceLine(std::int64_t late_records);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_JOB_REPORT_H_
