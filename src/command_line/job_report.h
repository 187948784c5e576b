// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_JOB_REPORT_H_
#define LOGSNIP_COMMAND_LINE_JOB_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error_number.h"
#include "log/disk.h"
#include "log/log_record.h"
#include "log/log_split.h"

namespace logsnip {

// The texts of the command-line job: the lines of its report on standard
// output, and its messages for standard error, each ending in a line end.

// "NAME: N records, B bytes": a file that the job wrote.
std::string FileLine(std::string_view name, int records, std::uint64_t bytes);

// What a dry run decided: the CALLERS file (`record_count` records of
// `callers_bytes` bytes), the cut record and its 64 bytes shown safely, and
// what each output would hold.
struct DryRun {
  int record_count;
  std::uint64_t callers_bytes;
  int cut_record;
  const LogRecord& cut;
  std::string_view saved_name;
  const CopyTally& saved_tally;
  const CopyTally& new_tally;
};
std::string DryRunReport(const DryRun& dry_run);

// "logsnip: WHAT: MESSAGE": a failure about WHAT (a file, a folder); an
// empty WHAT, a name given empty, shows as "(empty name)".
std::string FailureMessage(std::string_view what, std::string_view message);
// The message of an error number: its text and "(error N)".
std::string ErrorText(ErrorNumber number);
// The message of a failure about `what` that raised `number`: ErrorText,
// then after ": " the system's reason (strerror of `system`'s errno,
// after its path and ": " when that is not `what` itself) and the hint,
// "; " between them. `system` counts only when it is the failure of
// `number`; with neither reason nor hint the message is ErrorText alone.
std::string FailureText(ErrorNumber number, const SystemFailure& system, std::string_view what,
                        std::string_view hint);
// The CALLERS file stays as it is, for `why`; both outputs are kept.
std::string NotReplacedMessage(std::string_view why, std::string_view saved_name);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_JOB_REPORT_H_
