// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_SAVED_NAME_ENTRY_H_
#define LOGSNIP_INTERACTIVE_SAVED_NAME_ENTRY_H_

#include <string_view>

#include "console/console.h"
#include "errors/step_runner.h"
#include "log/drives.h"
#include "log/saved_name.h"

namespace logsnip {

// The saved file name entry: asks at row 17, then parses and probes the
// name. The probe always raises; the error trap accepts an absent name (the
// entry returns), refuses an existing name or the new CALLERS file's name
// with a message and asks again, and ends the run for a bad name or a drive
// failure. `name` is kept up to date for the trap's message; on return its
// field is the accepted name's.
void EnterSavedName(Console& console, StepRunner& steps, Drives& drives, SavedName& name);

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_SAVED_NAME_ENTRY_H_
