#ifndef LOGSNIP_LOG_DATE_TEST_H_
#define LOGSNIP_LOG_DATE_TEST_H_

#include <string>
#include <string_view>

#include "log/log_record.h"

namespace logsnip {

// The date key of a text: its last two characters followed by its first
// five (all it has of either piece when it is shorter).
std::string DateKey(std::string_view text);

// The date test: the record's date and the final date have equal date
// keys, so characters 1 to 5 and 7 to 8 are compared and character 6 is not.
bool RecordHasFinalDate(const LogRecord& record, std::string_view final_date);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_TEST_H_
