// SPDX-License-Identifier: MIT
#include "log/disk.h"

namespace logsnip {

// Judges the name by its text alone, without asking the disk.
bool IsUsableHostName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace logsnip
