/*
 * Tests a log record against a final date by building a key string from each date and comparing
 * the two strings.
 */
#include "log/date_test.h"

#include <algorithm>

namespace logsnip {

std::string DateKey(std::string_view text) {
  std::string key(text.substr(text.size() - std::min<std::size_t>(text.size(), 2)));
  key += text.substr(0, 5);
  return key;
}

bool RecordHasFinalDate(const LogRecord& record, std::string_view final_date) {
  return DateKey(RecordDate(record)) == DateKey(final_date);
}

}  // namespace logsnip
