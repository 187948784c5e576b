// SPDX-License-Identifier: MIT
#include "log/date_key.h"

#include <algorithm>

namespace logsnip {

std::string DateKey(std::string_view text) {
  std::string key(text.substr(text.size() - std::min<std::size_t>(text.size(), 2)));
  key += text.substr(0, 5);
  return key;
}

}  // namespace logsnip
