// SPDX-License-Identifier: MIT
// The phases of an interactive run in which the end-to-end tests act on
// the program: the three waits for the operator, where the program stands
// still by itself, and three points of the stretch that runs without a
// key, where a system-call tracer stops it.
#ifndef LOGSNIP_TESTS_E2E_RUN_PHASE_H_
#define LOGSNIP_TESTS_E2E_RUN_PHASE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "syscall_tracer.h"
#include "temp_dir.h"

namespace logsnip::e2e {

// Where a run stands, in the order a run passes.
enum class Phase : std::uint8_t {
  kInstructions,  // the instruction screen waits for its key
  kDateEntry,     // the date prompt waits for the final date
  kNameEntry,     // the name prompt waits for the saved file's name
  kSearch,        // stopped at the search's first frame
  kFirstCopy,     // stopped at the third record written to the saved file
  kSecondCopy,    // stopped at the fifth record written to "callers.new"
};

// Records written to the saved file, and to "callers.new", when a run is
// stopped in the first and in the second copy.
inline constexpr int kSavedWritesAtTheStop = 3;
inline constexpr int kNewCallersWritesAtTheStop = 5;

// The phase's name in the names of tests: "DateEntry", "FirstCopy".
std::string PhaseName(Phase phase);

// Whether the program runs through `phase` without waiting, so that a test
// stops it there with a tracer.
bool Traced(Phase phase);

// Runs the traced program `pid`, which works in `dir` and saves to
// "saved.log", until it stands at the stop of `phase`, and leaves it
// stopped there; false (the test has failed) as SyscallTracer::RunUntil,
// and for a phase without a stop.
bool RunToTheStop(SyscallTracer& tracer, pid_t pid, const TempDir& dir, Phase phase);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_RUN_PHASE_H_
