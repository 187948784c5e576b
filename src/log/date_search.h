// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_SEARCH_H_
#define LOGSNIP_LOG_DATE_SEARCH_H_

#include <string_view>

#include "driver/console/console.h"
#include "errors/step_runner.h"
#include "log/record_file.h"

namespace logsnip {

// How the date search ended.
struct SearchResult {
  enum class Outcome : std::uint8_t {
    kFound,      // `cut_record` is the highest record with the final date
    kNotFound,   // "DATE NOT FOUND" is on the screen
    kAbandoned,  // Ctrl-C (or a break request) at a key poll
  };
  Outcome outcome;
  int cut_record = 0;
};

// The search screen and the scan of the CALLERS file from its last record
// back to record 1, showing each record's number and polling the keyboard
// once per record; stops at the first record whose date matches. Failures
// go to the error trap through `steps`.
SearchResult SearchForDate(Console& console, StepRunner& steps, RecordFile& callers,
                           int record_count, std::string_view final_date);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_SEARCH_H_
