// SPDX-License-Identifier: MIT
#include "log/date_match.h"

#include <algorithm>

namespace logsnip {

std::string DateKey(std::string_view text) {
  std::string key(text.substr(text.size() - std::min<std::size_t>(text.size(), 2)));
  key += text.substr(0, 5);
  return key;
}

bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, std::string_view final_date) {
  std::string_view record_date;
  steps.Run(Line::k700, [&] { record_date = RecordDate(record); });
  bool found = false;
  steps.Run(Line::k710, [&] { found = DateKey(record_date) == DateKey(final_date); });
  return found;  // line 720: no match
}

}  // namespace logsnip
