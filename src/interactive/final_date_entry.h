// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_FINAL_DATE_ENTRY_H_
#define LOGSNIP_INTERACTIVE_FINAL_DATE_ENTRY_H_

#include "console/console.h"
#include "errors/step_runner.h"
#include "log/date_check.h"

namespace logsnip {

// The final date entry: three lines of explanation from row 10, then the
// date asked for at row 15 until it passes the date check. Returns the
// final date: the accepted text exactly as typed (always 8 characters) and
// its key. A refused text clears row 15 and asks again, silently; Ctrl-C
// ends the run.
FinalDate EnterFinalDate(Console& console, StepRunner& steps);

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_FINAL_DATE_ENTRY_H_
