// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_FAILURE_HINT_H_
#define LOGSNIP_COMMAND_LINE_FAILURE_HINT_H_

#include <string>
#include <string_view>

#include "errors/error_number.h"
#include "log/drives.h"

namespace logsnip {

// What the command-line job was working on when a call failed with
// `number`, as far as a hint needs it.
struct FailureScene {
  ErrorNumber number = ErrorNumber::kNone;
  std::string_view what;        // the name or folder the failure is about
  std::string_view saved_name;  // the saved name as given
};

// What to know or do about a failure, for its message, or "" where nothing
// helps: that a name holds no "/" or is empty, the drive variable behind a
// drive that is not ready, that a name designates a folder and not a file
// (or why callers is no ordinary file: a link to nothing, a pipe), that no
// file is written over. It may look on the disk (opening a
// drive's folder or the current one) to tell whether that name is a
// folder; a failure of that look gives no hint. Does not fail.
std::string FailureHint(Drives& drives, const FailureScene& scene);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_FAILURE_HINT_H_
