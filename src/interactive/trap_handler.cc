// SPDX-License-Identifier: MIT
#include "interactive/trap_handler.h"

#include <string>

#include "errors/run_end.h"

namespace logsnip {

// Turns a failure in a step into screen output and then either a continuation or the end of the
// run. The trap decides first: a case shows its message and returns or throws as it says, while
// both reports print the failure's number or text with its line and throw ProgramEnded. The
// catch-all report runs as a step on this same handler, so a failure while it closes the files
// comes back in through TakeFailure.
Continuation TrapHandler::TakeFailure(Line line, ErrorNumber number) {
  const TrapDecision decision = trap_.Take(line, number);
  switch (decision.kind) {
    // Needs no break: FailureReport and CatchAll only leave by throwing.
    case TrapDecision::Kind::kFailureReport: FailureReport();
    case TrapDecision::Kind::kCatchAll: CatchAll();
    case TrapDecision::Kind::kCase: break;
  }
  const TrapCase& trap_case = *decision.trap_case;
  ShowMessage(trap_case.message);
  switch (trap_case.continuation) {
    // Only the continuations that go back to the run resume the trap; closing and ending throws
    // without doing so.
    case Continuation::kNextStep: trap_.Resume(); return Continuation::kNextStep;
    case Continuation::kAskForNameAgain: trap_.Resume(); return Continuation::kAskForNameAgain;
    case Continuation::kCloseAllAndEnd: break;
  }
  throw CloseAllAndEnd{};
}

void TrapHandler::ShowMessage(TrapMessage message) {
  Screen& screen = console_.screen();
  switch (message) {
    case TrapMessage::kNone: return;
    case TrapMessage::kCallersNotFound:
      screen.LineEnd();
      screen.PrintLine("File CALLERS file not found.  Make sure it is on default drive");
      return;
    case TrapMessage::kNewCallersExists:
      screen.LineEnd();
      screen.PrintLine("File CALLERS.NEW already exists.  Remove or move the file");
      return;
    case TrapMessage::kSavedNameTaken:
      screen.LineEnd();
      screen.Print("File ");
      screen.Print(saved_name_.text);
      screen.PrintLine(saved_name_.names_new_callers_file
                           ? " is the name of the new CALLERS file.  Give a different name."
                           : " already exists.  Give a different name.");
      return;
  }
}

void TrapHandler::CatchAll() {
  StepRunner steps(*this);
  steps.Run(Line::k64050, [&] {
    Screen& screen = console_.screen();
    screen.Clear();
    screen.LineEnd();
    screen.LineEnd();
    screen.Print("Error number =");
    // Number and line are printed before the files are closed, so the first failure is already on
    // the screen if CloseAll fails too.
    screen.PrintNumber(ToInt(trap_.number()));
    screen.Print("  Line number =");
    screen.PrintNumber(static_cast<float>(ToInt(trap_.line())));
    screen.LineEnd();
    RaiseIfFailed(files_.CloseAll());
  });
  throw ProgramEnded{};
}

// Prints outside any step and leaves the open files alone, unlike CatchAll.
void TrapHandler::FailureReport() {
  Screen& screen = console_.screen();
  screen.LineEnd();
  screen.Print(ErrorMessage(trap_.number()));
  screen.Print(" in line ");
  screen.Print(std::to_string(ToInt(trap_.line())));
  screen.LineEnd();
  throw ProgramEnded{};
}

}  // namespace logsnip
