// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_CORE_CALLS_H_
#define LOGSNIP_COMMAND_LINE_CORE_CALLS_H_

#include <functional>
#include <string_view>

#include "command_line/job_failure.h"
#include "log/disk.h"

namespace logsnip {

// Runs `call`, a call of the core (src/log) that still raises its
// failures, and gives what it raised as the failure of `action` on
// `path`, with what `disk` says of it (DiskFailure); no failure when it
// raised nothing. The one place where the command line catches the
// core's ProgramError.
JobFailure CoreCall(const Disk& disk, JobAction action, std::string_view path,
                    const std::function<void()>& call);
// Runs `call`, a call of the core that touches no disk, and gives the
// error number it raised, or kNone.
ErrorNumber CoreError(const std::function<void()>& call);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_CORE_CALLS_H_
