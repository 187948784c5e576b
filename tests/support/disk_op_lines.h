// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_DISK_OP_LINES_H_
#define LOGSNIP_TESTS_SUPPORT_DISK_OP_LINES_H_

// The disk operations of a whole run, each with the line of the step that
// makes it, for the fault sweep. The lines come from the order of the run
// and from the model's record reads, not from the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/mem_disk.h"
#include "support/run_model.h"

namespace logsnip::testing {

// A disk operation of a fault-free run, and the step it belongs to.
struct SweptOp {
  std::size_t index;  // in the run's call log
  DiskCall call;
  int nth;  // among the calls of its kind, from 1
  std::string path;
  int line;  // 0 when it fits no step
};

// Gives each call of a fault-free run's log the line of its step: the
// name entry's look-ups (610), the look-up and opening of "callers" (200),
// the probe of "callers.new" and the two creations (300, 310, 320), the
// writes (390, 460) and the close-all (480), each look-up with the folder
// it opens, lists and examines. The closes of those folders are left out:
// they are no step's failure. A read of "callers" belongs to the first
// of `reads` (the model's record reads, in order) that needs bytes the
// last disk read did not fetch. `saved` is the saved file's path.
// `problem` tells what does not fit: a call of no step, a read the model
// does not make, and, when `all_reads_made`, a record read that never
// reached the disk although it had to.
std::vector<SweptOp> OpsWithLines(const std::vector<DiskCallRecord>& calls,
                                  const std::vector<RecordRead>& reads,
                                  std::uint64_t callers_length, std::string_view saved,
                                  bool all_reads_made, std::string* problem);

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_DISK_OP_LINES_H_
