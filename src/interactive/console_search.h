// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_CONSOLE_SEARCH_H_
#define LOGSNIP_INTERACTIVE_CONSOLE_SEARCH_H_

#include "console/console.h"
#include "errors/step_runner.h"
#include "interactive/search_steps.h"
#include "log/date_check.h"
#include "log/record_file.h"

namespace logsnip {

// The interactive search: the search screen, the key polls, and the date
// test against the final date. Failures go to the error trap through
// `steps`.
SearchResult SearchForDate(Console& console, StepRunner& steps, RecordFile& callers,
                           int record_count, const FinalDate& final_date);

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_CONSOLE_SEARCH_H_
