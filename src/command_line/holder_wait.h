// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_HOLDER_WAIT_H_
#define LOGSNIP_COMMAND_LINE_HOLDER_WAIT_H_

#include <chrono>
#include <functional>
#include <optional>

#include "command_line/job_failure.h"
#include "log/disk.h"
#include "log/processes.h"

namespace logsnip {

// How often a wait for the holders of a file looks again.
inline constexpr std::chrono::milliseconds kHolderLookInterval{20};
// The time the first look of a wait is given however short the wait, so
// that a wait of 0 still looks once at every process.
inline constexpr std::chrono::milliseconds kShortestLook{1000};

// Waits until no other process has the file open as `handle` open, or may
// have it open, looking once and then every kHolderLookInterval for up to
// `wait`; each look stops at the wait's end (the first not before
// kShortestLook). `check` is called before each look after the first and
// between the processes a look examines; a failure it gives (the stop of
// the job by a signal) ends the wait at once and comes back. Gives a process that has
// the file open still, or may have: one whose open files could not be
// examined (seen = false), or, when the last look did not finish and found
// none, the holder an earlier look found or else one of pid 0 (a process
// not looked at), into `*holder`; nothing when none has. The failure of
// the scan (JobAction::kExamine, with the system's errno and the path it
// was reading), or `check`'s.
JobFailure WaitUntilNoHolder(Processes& processes, FileHandle handle,
                             std::chrono::milliseconds wait,
                             const std::function<JobFailure()>& check,
                             std::optional<FileHolder>* holder);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_HOLDER_WAIT_H_
