// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_MATCH_H_
#define LOGSNIP_LOG_DATE_MATCH_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "errors/step_runner.h"
#include "log/log_record.h"

namespace logsnip {

// The date key of a text: its last two characters followed by its first
// five (all it has of either piece when it is shorter). Held in place,
// without allocating: the search compares one at every record.
class DateKeyText {
 public:
  explicit DateKeyText(std::string_view text);
  std::string_view view() const { return {bytes_.data(), size_}; }
  // The places past the key hold zeros, so whole arrays compare.
  friend bool operator==(const DateKeyText& a, const DateKeyText& b) {
    return a.size_ == b.size_ && a.bytes_ == b.bytes_;
  }

 private:
  static constexpr std::size_t kTail = 2;
  static constexpr std::size_t kHead = 5;
  std::array<char, kTail + kHead> bytes_{};
  std::size_t size_ = 0;
};

// The same key as a string.
std::string DateKey(std::string_view text);

// The date test of one record, its steps under lines 700 and 710: the
// record's date (six positions after its first "on at") and the final date
// have equal date keys, so characters 1 to 5 and 7 to 8 are compared and
// character 6 is not.
bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, std::string_view final_date);
// The same test with the final date's key made once, for a search that asks
// it at every record.
bool RecordHasFinalDate(StepRunner& steps, const LogRecord& record, const DateKeyText& final_key);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_MATCH_H_
