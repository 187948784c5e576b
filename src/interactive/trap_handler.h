// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_TRAP_HANDLER_H_
#define LOGSNIP_INTERACTIVE_TRAP_HANDLER_H_

#include "console/console.h"
#include "errors/error_trap.h"
#include "errors/step_runner.h"
#include "log/open_files.h"
#include "log/saved_name.h"

namespace logsnip {

// Carries out the error trap's decisions: shows a case's message and
// continues as the case says, or gives the catch-all report or the failure
// report and ends the run (throws ProgramEnded).
class TrapHandler : public FailureHandler {
 public:
  TrapHandler(ErrorTrap& trap, Console& console, OpenFiles& files, const SavedName& saved_name)
      : trap_(trap), console_(console), files_(files), saved_name_(saved_name) {}

  Continuation TakeFailure(Line line, ErrorNumber number) override;

 private:
  void ShowMessage(TrapMessage message);
  [[noreturn]] void CatchAll();
  [[noreturn]] void FailureReport();

  ErrorTrap& trap_;
  Console& console_;
  OpenFiles& files_;
  const SavedName& saved_name_;
};

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_TRAP_HANDLER_H_
