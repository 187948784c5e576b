// SPDX-License-Identifier: MIT
#include "log/log_split.h"

#include "log/keep_rule.h"

namespace logsnip {

// Gives 1 when nothing was judged yet; otherwise rereads the last judged record and steps past it
// unless JudgedByNext holds for it.
SystemFailure FirstRecordToJudge(RecordFile& source, int last_judged, int* first) {
  if (last_judged < 1) {
    *first = 1;
    return {};
  }
  if (SystemFailure error = source.Read(last_judged); !error.ok()) return error;
  *first = JudgedByNext(source.buffer()) ? last_judged : last_judged + 1;
  return {};
}

}  // namespace logsnip
