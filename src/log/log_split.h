// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_SPLIT_H_
#define LOGSNIP_LOG_LOG_SPLIT_H_

#include <cstdint>

#include "log/name_field.h"
#include "log/split_progress.h"

namespace logsnip {

// What the split needs to know of the run.
struct SplitJob {
  NameField saved_name;  // the saved CALLERS file's name, parsed where it was checked
  int record_count = 0;  // records of the CALLERS file (file 1)
  int cut_record = 0;    // the last record that goes to the saved file
};

// What the keep rule made of the source records of one copy.
struct CopyTally {
  std::int64_t kept = 0;
  std::int64_t dropped_filler = 0;
  std::int64_t dropped_triple_zero = 0;  // not followed by an on-at record
};

// One copy's stretch of source records and where its output stands.
struct CopyRange {
  Copy copy;
  int first = 1;        // the first source record to read
  int last = 0;         // the last one (none when below `first`)
  int next_output = 1;  // the output record number of the next kept record
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_SPLIT_H_
