// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_SAVED_NAME_H_
#define LOGSNIP_LOG_SAVED_NAME_H_

#include <string>

#include "log/name_field.h"

namespace logsnip {

// The saved file name as the operator typed it, its name field (parsed at
// its probe, and handed on from there), and whether it was last refused
// for designating the new CALLERS file rather than an existing file.
struct SavedName {
  std::string text;
  NameField field;
  bool names_new_callers_file = false;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_SAVED_NAME_H_
