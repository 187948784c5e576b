// SPDX-License-Identifier: MIT
#include "interactive/main_sequence.h"

#include <optional>
#include <string>
#include <utility>

#include "errors/program_error.h"
#include "errors/run_end.h"
#include "interactive/console_search.h"
#include "interactive/console_split.h"
#include "interactive/final_date_entry.h"
#include "interactive/saved_name_entry.h"
#include "log/callers_names.h"
#include "log/log_split.h"
#include "log/name_field.h"

namespace logsnip {

// Carries one interactive run from banner to program end, with the work handed to steps_ as
// lambdas under line numbers. The trap handler is given files_ and saved_name_, the same objects
// the steps fill. Members are built in declaration order, so these and trap_ must stay declared
// before trap_handler_, and that before steps_.
MainSequence::MainSequence(Console& console, Drives& drives, std::chrono::milliseconds pause)
    : console_(console),
      drives_(drives),
      pause_(pause),
      trap_handler_(trap_, console, files_, saved_name_),
      steps_(trap_handler_) {}

void MainSequence::Run() {
  // Two ways to end early: CloseAllAndEnd is caught inside and still goes on to CloseAllFiles,
  // while ProgramEnded skips it. Both reach ProgramEnd.
  try {
    try {
      Banner();
      Instructions();
      SearchAndSplit();
    } catch (const CloseAllAndEnd&) {
    }
    // Inside the outer try, because this step can fail too and end the run.
    CloseAllFiles();
  } catch (const ProgramEnded&) {
  }
  ProgramEnd();
}

void MainSequence::Banner() {
  Screen& screen = console_.screen();
  steps_.Run(Line::k100, [&] {
    trap_.Arm();
    screen.Clear();
    screen.Locate(13, 37);
    screen.PrintLine("LOGSNIP");
  });
  steps_.Run(Line::k110, [&] {
    screen.Locate(15, 29);
    screen.PrintLine("CALLERS log save program");
  });
  steps_.Run(Line::k120, [&] {
    screen.Locate(16, 25);
    screen.PrintLine(kVersionLine);
  });
  steps_.Run(Line::k130, [&] {
    screen.Locate(17, 27);
    screen.PrintLine(kNoticeLine);
  });
  steps_.Run(Line::k140, [&] { console_.Pause(pause_); });
}

void MainSequence::Instructions() {
  Screen& screen = console_.screen();
  steps_.Run(Line::k150, [&] {
    screen.Clear();
    screen.PrintLine("This program will split the CALLERS log into two parts.");
  });
  steps_.Run(Line::k160,
             [&] { screen.PrintLine("Make sure that file is on the default drive and"); });
  steps_.Run(Line::k170, [&] { screen.PrintLine("then press any key to continue . . ."); });
  steps_.Run(Line::k180, [&] { console_.ReadKey(); });
}

void MainSequence::SearchAndSplit() {
  Screen& screen = console_.screen();
  // Line 190: the two entries, each step under its own line.
  const FinalDate final_date = EnterFinalDate(console_, steps_);
  EnterSavedName(console_, steps_, drives_, saved_name_);
  steps_.Run(Line::k200, [&] {
    screen.Clear();
    screen.Locate(24, 1);
    std::optional<RecordFile> callers;
    // A failure leaves the step here, before the next line dereferences `callers`.
    RaiseIfFailed(drives_.OpenExisting(CallersField(), &callers));
    RaiseIfFailed(files_.Put(OpenFiles::kCallers, *std::move(callers)));
  });
  RecordFile* const callers = files_.Get(OpenFiles::kCallers);
  if (callers == nullptr) Raise(ErrorNumber::kBadFileNumber);  // the trap has ended the run
  const int record_count = callers->RecordCount();
  const SearchResult search = SearchForDate(console_, steps_, *callers, record_count, final_date);
  // Not found or abandoned: back to Run, which closes the files with no output created.
  if (search.outcome != SearchResult::Outcome::kFound) return;
  // With 500 records and a cut at 320, records 1 to 320 go to the saved file and 321 to 500 to the
  // new one.
  SplitLog(console_, steps_, drives_, files_, {saved_name_.field, record_count, search.cut_record});
}

void MainSequence::CloseAllFiles() {
  // Success on the screen means the outputs are on the disk.
  steps_.Run(Line::k480, [&] {
    // Must come before CloseAll, while the files are still open.
    RaiseIfFailed(files_.MakeDurable(drives_));
    RaiseIfFailed(files_.CloseAll());
  });
}

void MainSequence::ProgramEnd() {
  Screen& screen = console_.screen();
  screen.LineEnd();
  // Takes care of files still open when the run ended without CloseAllFiles completing.
  files_.CloseAllQuietly();
  // An entry broken off in insert mode leaves the tall cursor behind.
  screen.SetCursorShape(CursorShape::kUnderline);
  screen.SetCursorVisible(true);
  // Last, so that the frame drawn includes the line end and the cursor changes.
  console_.Present();
}

}  // namespace logsnip
