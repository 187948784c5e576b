// SPDX-License-Identifier: MIT
#include "log/log_split.h"

#include "log/keep_rule.h"

namespace logsnip {

ErrorNumber FirstRecordToJudge(RecordFile& source, int last_judged, int* first) {
  if (last_judged < 1) {
    *first = 1;
    return ErrorNumber::kNone;
  }
  if (ErrorNumber error = source.Read(last_judged); error != ErrorNumber::kNone) return error;
  *first = JudgedByNext(source.buffer()) ? last_judged : last_judged + 1;
  return ErrorNumber::kNone;
}

}  // namespace logsnip
