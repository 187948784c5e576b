// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_LEFTOVER_NAMES_H_
#define LOGSNIP_COMMAND_LINE_LEFTOVER_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace logsnip {

// The names of the job's own files beside the outputs, which hold the
// number of the process that made them, so that a later run can tell the
// leftovers of a run that died from the files of one still running:
//   .logsnip-PID-N.tmp                an output under a temporary name
//   .logsnip-PID-old-callers-RECORDS  the old callers during a replace,
//                                     whose first RECORDS records are in
//                                     the new callers
//   .logsnip-PID-old-callers-RECORDS-at-OFFSET
//                                     the same while its late records go
//                                     to the new callers at OFFSET or
//                                     after
//   .logsnip-PID-new-callers          the new callers during a replace,
//                                     from before the rename until the
//                                     rename takes the name away
std::string TemporaryName(int pid, int number);
std::string OldCallersName(int pid, int records);
std::string OldCallersName(int pid, int records, std::uint64_t offset);
std::string NewCallersName(int pid);

// What a name of the job's own says.
struct Leftover {
  enum class Kind : std::uint8_t { kTemporary, kOldCallers, kNewCallers };
  Kind kind;
  int pid;
  int records = 0;                        // kOldCallers only
  std::optional<std::uint64_t> offset{};  // kOldCallers: where late records went
};

// The leftover that `name` is, or nothing for any other name.
std::optional<Leftover> LeftoverOf(std::string_view name);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_LEFTOVER_NAMES_H_
