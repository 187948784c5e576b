// SPDX-License-Identifier: MIT
#include "log/date_key.h"

#include <algorithm>
#include <cstring>

namespace logsnip {

DateKeyText::DateKeyText(std::string_view text) {
  // Taking the smaller size keeps the subtraction from wrapping on a short text. The pieces may
  // then overlap: "1-2" gives "-2" and "1-2", a key of 5 characters.
  const std::string_view tail = text.substr(text.size() - std::min(text.size(), kTail));
  const std::string_view head = text.substr(0, kHead);
  std::copy(head.begin(), head.end(), std::copy(tail.begin(), tail.end(), bytes_.begin()));
  size_ = tail.size() + head.size();
}

bool DateKeyText::IsKeyOf(std::string_view text) const {
  // Below five characters the fixed-size comparisons would read outside the text; from five on,
  // both pieces are whole.
  if (text.size() < kHead) return DateKeyText(text) == *this;
  return size_ == kTail + kHead &&
         std::memcmp(bytes_.data(), text.data() + text.size() - kTail, kTail) == 0 &&
         std::memcmp(bytes_.data() + kTail, text.data(), kHead) == 0;
}

std::string DateKey(std::string_view text) {
  return std::string(DateKeyText(text).view());
}

}  // namespace logsnip
