// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_MATCH_H_
#define LOGSNIP_LOG_DATE_MATCH_H_

#include "errors/step_runner.h"
#include "log/date_check.h"
#include "log/log_record.h"

namespace logsnip {

// The date test of one record, its steps under lines 700 and 710: the
// record's date (six positions after its first "on at") has the final
// date's key, so characters 1 to 5 and 7 to 8 are compared and character
// 6 is not.
bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, const FinalDate& final_date);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_MATCH_H_
