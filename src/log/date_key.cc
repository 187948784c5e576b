// SPDX-License-Identifier: MIT
#include "log/date_key.h"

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

}  // namespace logsnip
