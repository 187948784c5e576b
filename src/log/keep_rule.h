// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_KEEP_RULE_H_
#define LOGSNIP_LOG_KEEP_RULE_H_

#include "log/log_record.h"

namespace logsnip {

// Whether the keep rule needs the record after `record` to judge it: only
// a triple-zero record that is no filler record. Never fails.
bool JudgedByNext(const LogRecord& record);

// The keep rule: a filler record is dropped; a triple-zero record is kept
// only when `next`, the record after it in the log, is an on-at record (a
// null `next`, no record after it, drops it); every other record is kept.
// `next` is looked at only where JudgedByNext(record). Never fails.
bool Kept(const LogRecord& record, const LogRecord* next);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_KEEP_RULE_H_
