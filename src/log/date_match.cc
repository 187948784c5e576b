// SPDX-License-Identifier: MIT
#include "log/date_match.h"

#include <algorithm>

namespace logsnip {

DateKeyText::DateKeyText(std::string_view text) {
  const std::string_view tail = text.substr(text.size() - std::min(text.size(), kTail));
  const std::string_view head = text.substr(0, kHead);
  std::copy(head.begin(), head.end(), std::copy(tail.begin(), tail.end(), bytes_.begin()));
  size_ = tail.size() + head.size();
}

std::string DateKey(std::string_view text) {
  return std::string(DateKeyText(text).view());
}

bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, std::string_view final_date) {
  return RecordHasFinalDate(steps, record, DateKeyText(final_date));
}

bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, const DateKeyText& final_key) {
  std::string_view record_date;
  steps.Run(Line::k700, [&] { record_date = RecordDate(record); });
  bool found = false;
  steps.Run(Line::k710, [&] { found = DateKeyText(record_date) == final_key; });
  return found;  // line 720: no match
}

}  // namespace logsnip
