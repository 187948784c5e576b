// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_LEFTOVER_NAMES_H_
#define LOGSNIP_COMMAND_LINE_LEFTOVER_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace logsnip {

// The names of the job's own files that hold the number of the process
// that made them:
//   .logsnip-PID-N.tmp   an output under a temporary name, where the file
//                        system makes no files without a name
// and those of an earlier version of logsnip, which a run recognizes only
// to say so and leaves alone:
//   .logsnip-PID-old-callers-RECORDS[-at-OFFSET]
//   .logsnip-PID-new-callers
std::string TemporaryName(int pid, int number);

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
