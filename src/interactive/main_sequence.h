// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_MAIN_SEQUENCE_H_
#define LOGSNIP_INTERACTIVE_MAIN_SEQUENCE_H_

#include <chrono>
#include <string>

#include "console/console.h"
#include "errors/error_trap.h"
#include "errors/step_runner.h"
#include "interactive/trap_handler.h"
#include "log/drives.h"
#include "log/open_files.h"
#include "log/saved_name.h"
#include "version.h"

namespace logsnip {

// The banner's notice line (27 characters).
inline constexpr std::string_view kNoticeLine = "(C) 2026 LOGSNIP developers";

// The whole life of one run: banner, instructions, the two entries, the
// date search, the split, and the program end, each step under its line
// number with every failure going to the error trap.
class MainSequence {
 public:
  MainSequence(Console& console, Drives& drives, std::chrono::milliseconds pause);
  MainSequence(const MainSequence&) = delete;
  MainSequence& operator=(const MainSequence&) = delete;

  // Runs the sequence to the program end: on return all files are closed
  // and the console's last frame is drawn with the cursor visible.
  void Run();

 private:
  void Banner();
  void Instructions();
  // Lines 200 to 470; returns when the run goes on to close all files.
  void SearchAndSplit();
  // Line 480: makes the outputs durable and closes all files.
  void CloseAllFiles();
  void ProgramEnd();

  Console& console_;
  Drives& drives_;
  std::chrono::milliseconds pause_;
  OpenFiles files_;
  ErrorTrap trap_;
  SavedName saved_name_;
  TrapHandler trap_handler_;
  StepRunner steps_;
};

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_MAIN_SEQUENCE_H_
