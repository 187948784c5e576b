// SPDX-License-Identifier: MIT
#include "log/date_match.h"

#include <string_view>

#include "log/date_key.h"

namespace logsnip {

bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, const FinalDate& final_date) {
  std::string_view record_date;
  steps.Run(Line::k700, [&] { record_date = RecordDate(record); });
  bool found = false;
  steps.Run(Line::k710, [&] { found = DateKeyText(record_date) == final_date.key(); });
  return found;  // line 720: no match
}

}  // namespace logsnip
