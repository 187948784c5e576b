// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_SAVED_NAME_H_
#define LOGSNIP_LOG_SAVED_NAME_H_

#include <string>

namespace logsnip {

// The saved file name as the operator typed it, and whether it was last
// refused for designating the new CALLERS file rather than an existing file.
struct SavedName {
  std::string text;
  bool names_new_callers_file = false;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_SAVED_NAME_H_
