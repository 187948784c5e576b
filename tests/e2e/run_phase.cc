// SPDX-License-Identifier: MIT
#include "run_phase.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run_fixture.h"

namespace logsnip::e2e {
namespace {

// Runs the traced program `pid` until its `count`th write to `file`.
bool RunToTheWrite(SyscallTracer& tracer, pid_t pid, const std::filesystem::path& file, int count,
                   std::string_view what) {
  // The count starts afresh with this call, so earlier writes are not included. Calls that are not
  // writes to `file` leave it unchanged: with `count` 3, the first two matching writes make it 1
  // and 2, and the third stops the run.
  int written = 0;
  return tracer.RunUntil(
      [&](const SystemCall& c) { return WritesTo(pid, c, file) && ++written == count; }, what);
}

}  // namespace

// A value outside the enumerators gives "?", which googletest does not accept in a parameterized
// test's name.
std::string PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kInstructions: return "Instructions";
    case Phase::kDateEntry: return "DateEntry";
    case Phase::kNameEntry: return "NameEntry";
    case Phase::kSearch: return "Search";
    case Phase::kFirstCopy: return "FirstCopy";
    case Phase::kSecondCopy: return "SecondCopy";
  }
  return "?";
}

// Keep this in step with RunToTheStop, which fails the test for a phase without a stop.
bool Traced(Phase phase) {
  return phase == Phase::kSearch || phase == Phase::kFirstCopy || phase == Phase::kSecondCopy;
}

bool RunToTheStop(SyscallTracer& tracer, pid_t pid, const TempDir& dir, Phase phase) {
  switch (phase) {
    case Phase::kSearch: {
      // The search's first poll, after the first record was read and its
      // number shown, draws the first frame since the name was typed.
      const std::filesystem::path callers = dir.PathOf("callers");
      bool read = false;
      return tracer.RunUntil(
          [&](const SystemCall& c) {
            // Once set, the flag stays set through later calls; frames seen before the first read
            // are passed over.
            read = read || ReadsFrom(pid, c, callers);
            return read && IsFrame(c);
          },
          "the first frame of the search");
    }
    case Phase::kFirstCopy:
      // Calls are counted, not bytes, so this relies on one write per record.
      return RunToTheWrite(tracer, pid, dir.PathOf("saved.log"), kSavedWritesAtTheStop,
                           "the third record written to the saved file");
    case Phase::kSecondCopy:
      return RunToTheWrite(tracer, pid, dir.PathOf(kNewCallersName), kNewCallersWritesAtTheStop,
                           "the fifth record written to callers.new");
    case Phase::kInstructions:
    case Phase::kDateEntry:
    case Phase::kNameEntry: break;
  }
  // Unlike FAIL(), ADD_FAILURE() does not return, so it can be used in a function that returns
  // bool.
  ADD_FAILURE() << "the phase " << PhaseName(phase) << " has no stop";
  return false;
}

}  // namespace logsnip::e2e
