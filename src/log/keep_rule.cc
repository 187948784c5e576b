// SPDX-License-Identifier: MIT
#include "log/keep_rule.h"

namespace logsnip {

// Tests for filler first, here as in Kept, so a record that is both filler and triple-zero needs
// no next record.
bool JudgedByNext(const LogRecord& record) {
  return !IsFillerRecord(record) && IsTripleZeroRecord(record);
}

bool Kept(const LogRecord& record, const LogRecord* next) {
  if (IsFillerRecord(record)) return false;
  if (!IsTripleZeroRecord(record)) return true;
  return next != nullptr && IsOnAtRecord(*next);
}

}  // namespace logsnip
