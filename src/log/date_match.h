// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_MATCH_H_
#define LOGSNIP_LOG_DATE_MATCH_H_

#include <string_view>

#include "log/date_check.h"
#include "log/log_record.h"

namespace logsnip {

// The date test of a record's date (RecordDate: up to 8 characters after
// its first "on at"): it has the final date's key, so characters 1 to 5
// and 7 to 8 are compared and character 6 is not. Never fails.
inline bool DateHasFinalDate(std::string_view record_date, const FinalDate& final_date) {
  return final_date.key().IsKeyOf(record_date);
}

// The date test of one record: DateHasFinalDate of its RecordDate. Never
// fails.
inline bool RecordHasFinalDate(const LogRecord& record, const FinalDate& final_date) {
  return DateHasFinalDate(RecordDate(record), final_date);
}

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_MATCH_H_
