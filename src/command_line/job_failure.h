// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_JOB_FAILURE_H_
#define LOGSNIP_COMMAND_LINE_JOB_FAILURE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error_number.h"
#include "errors/system_failure.h"

namespace logsnip {

// What the command-line job was doing when a call failed.
enum class JobAction : std::uint8_t {
  kOpenFolder,  // opening a folder
  kListFolder,  // reading a folder's entries
  kExamine,     // looking at what an entry or an open file is
  kOpen,        // opening a file for reading
  kRead,        // reading a file
  kCreate,      // creating a file
  kWrite,       // writing a file
  kSync,        // making a file durable
  kSyncFolder,  // making a folder's entries durable
  kName,        // giving a file its name
  kExchange,    // swapping two names
  kRemove,      // removing a name
  kLock,        // taking or giving up the folder's lock
  kLease,       // taking or giving up a lease on a file
  kOwn,         // giving a file its owner, group and permissions
  kCheckName,   // checking a name by the name rules
};

// A failure of the command-line job as a value: what was being done, on
// which file, the program's error number and the system's errno (0 for a
// rule of the program, which `rule` then says in words where it is
// known). Or the stop of the job by a signal that arrived (`signal_number`
// not 0, `number` kNone): no call failed, and the job ends by that signal
// once it has cleaned up. No failure when it is neither; each step hands
// it up to the stage that reports it.
struct JobFailure {
  ErrorNumber number = ErrorNumber::kNone;
  JobAction action = JobAction::kOpen;
  std::string file;       // the file or folder the failure is about, as given; may be empty
  std::string path;       // the name or path that the failing call was given, where it
                          // is another (a temporary name); may be empty
  int system_error = 0;   // errno; 0 when the program refused on a rule of its own
  std::string rule;       // with no errno: the rule that was broken, in words, or empty
  int signal_number = 0;  // the signal that stopped the job; 0 for a failure or none

  // Whether it is a failure or a stop.
  explicit operator bool() const { return number != ErrorNumber::kNone || signal_number != 0; }
  // Whether it is the stop of the job by a signal.
  bool stopped() const { return signal_number != 0; }
};

// The stop of the job by signal `signal_number` (not 0). Does not fail.
JobFailure StopBySignal(int signal_number);

// The failure of `action` on `path` that a call of the disk, of the core
// or of the processes returned as `failure`, with its errno, and the path
// it names where it names one; no failure when it is ok(). The one place
// where the command line makes a failure of its own of what the system
// returned.
JobFailure JobFailureOf(const SystemFailure& failure, JobAction action, std::string_view path = "");

// `failure` about `file`, where it is about no file yet. Does not fail.
JobFailure About(JobFailure failure, std::string_view file);

// The failure of `action` on `path` by a rule of the program, said by
// `rule` (may be empty). Does not fail.
JobFailure RuleFailure(ErrorNumber number, JobAction action, std::string_view path,
                       std::string_view rule = "");

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_JOB_FAILURE_H_
