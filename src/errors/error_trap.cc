// SPDX-License-Identifier: MIT
#include "errors/error_trap.h"

#include <array>

namespace logsnip {
namespace {

// The cases, tested in this order; a failure that none answers goes to the
// catch-all report of line 64050.
constexpr std::array<TrapCase, 5> kCases = {{
    {Line::k64000, Line::k200, ErrorNumber::kFileNotFound, TrapMessage::kCallersNotFound,
     Continuation::kCloseAllAndEnd},
    {Line::k64010, Line::k300, ErrorNumber::kFileAlreadyExists, TrapMessage::kNewCallersExists,
     Continuation::kCloseAllAndEnd},
    {Line::k64020, Line::k300, ErrorNumber::kFileNotFound, TrapMessage::kNone,
     Continuation::kNextStep},
    {Line::k64030, Line::k610, ErrorNumber::kFileAlreadyExists, TrapMessage::kSavedNameTaken,
     Continuation::kAskForNameAgain},
    {Line::k64040, Line::k610, ErrorNumber::kFileNotFound, TrapMessage::kNone,
     Continuation::kNextStep},
}};

}  // namespace

TrapDecision ErrorTrap::Take(Line line, ErrorNumber number) {
  // Stored before the early return, so a failure inside the running trap replaces the one being
  // handled and the report names the newer one.
  number_ = number;
  line_ = line;
  if (running_ || !armed_) return {TrapDecision::Kind::kFailureReport};
  // Stays set until Resume, so without that call the next failure would get the failure report
  // instead of a case.
  running_ = true;
  for (const TrapCase& trap_case : kCases) {
    if (trap_case.failing_line == line && trap_case.number == number) {
      return {TrapDecision::Kind::kCase, &trap_case};
    }
  }
  return {TrapDecision::Kind::kCatchAll};
}

}  // namespace logsnip
