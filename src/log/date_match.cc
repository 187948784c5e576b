// SPDX-License-Identifier: MIT
#include "log/date_match.h"

#include <string_view>

#include "log/date_key.h"

namespace logsnip {

// Runs the date test as two steps, where the second compares the final date's key with the date
// that the first left in `record_date`.
bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, const FinalDate& final_date) {
  std::string_view record_date;
  steps.Run(Line::k700, [&] { record_date = RecordDate(record); });
  bool found = false;
  steps.Run(Line::k710, [&] { found = final_date.key().IsKeyOf(record_date); });
  return found;  // line 720: no match
}

}  // namespace logsnip
