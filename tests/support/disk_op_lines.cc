// SPDX-License-Identifier: MIT
#include "support/disk_op_lines.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace logsnip::testing {
namespace {

constexpr std::uint64_t kBlock = 128;

std::uint64_t BlockOf(int record) {
  return static_cast<std::uint64_t>(record - 1) / 2 * kBlock;
}

// Whether no other folder is opened after call `i` before the first
// opening of a file for reading (or the end of the log).
bool IsLastLookUpBeforeOpen(const std::vector<DiskCallRecord>& calls, std::size_t i) {
  for (std::size_t j = i + 1; j < calls.size() && calls[j].call != DiskCall::kOpenInFolder; ++j) {
    if (calls[j].call == DiskCall::kOpenFolder) return false;
  }
  return true;
}

}  // namespace

std::vector<SweptOp> OpsWithLines(const std::vector<DiskCallRecord>& calls,
                                  const std::vector<RecordRead>& reads,
                                  std::uint64_t callers_length, std::string_view saved,
                                  bool all_reads_made, std::string* problem) {
  std::uint64_t window_start = 0;
  std::uint64_t window_end = 0;
  // Whether a record read is served without the disk: past the end of the
  // file, or inside what the last disk read fetched.
  auto served = [&](int record) {
    const std::uint64_t block = BlockOf(record);
    if (block >= callers_length) return true;
    return block >= window_start && block + std::min(kBlock, callers_length - block) <= window_end;
  };
  std::size_t next_read = 0;
  bool callers_open = false;
  bool synced = false;
  int look_ups_after_open = 0;
  int folder_line = 0;
  std::array<int, kDiskCallKinds> counts{};
  std::vector<SweptOp> ops;
  std::ostringstream why;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const DiskCallRecord& call = calls[i];
    int line = 0;
    switch (call.call) {
      case DiskCall::kOpenFolder:
        // Each step opens the folders it reaches. Before the CALLERS file
        // is open, the last opening is the look-up of line 200 and those
        // before it the name entry's; after it, the split's come as 300,
        // 310, 320, and the folders synced at the end as 480.
        if (!callers_open) {
          line = IsLastLookUpBeforeOpen(calls, i) ? 200 : 610;
        } else if (synced) {
          line = 480;
        } else if (look_ups_after_open < 3) {
          constexpr std::array<int, 3> kSplitLines = {300, 310, 320};
          line = kSplitLines[static_cast<std::size_t>(look_ups_after_open++)];
        }
        folder_line = line;
        break;
      case DiskCall::kListFolder:
      case DiskCall::kExamine:
      case DiskCall::kExamineOpen: line = folder_line; break;
      case DiskCall::kOpenInFolder: callers_open = call.path == "callers"; [[fallthrough]];
      case DiskCall::kSize: line = call.path == "callers" ? 200 : 0; break;
      case DiskCall::kCreateInFolder: line = call.path == saved ? 310 : 320; break;
      case DiskCall::kWrite: line = call.path == saved ? 390 : 460; break;
      case DiskCall::kClose:
        if (call.on_folder) {
          // A folder, opened for one step: a failure to close it, which
          // loses nothing, is no failure of the step.
          ++counts[static_cast<std::size_t>(call.call)];
          continue;
        }
        line = 480;
        break;
      case DiskCall::kSync: synced = true; [[fallthrough]];
      case DiskCall::kSyncFolder: line = 480; break;
      case DiskCall::kTruncate:
        break;  // only after a failed write
      // Only the command-line form appends, links, renames and locks.
      case DiskCall::kAppend:
      case DiskCall::kReadLink:
      case DiskCall::kCreateUnnamed:
      case DiskCall::kLinkInFolder:
      case DiskCall::kPublishInFolder:
      case DiskCall::kRemoveFromFolder:
      case DiskCall::kSetOwnership:
      case DiskCall::kExchangeInFolder:
      case DiskCall::kLockFolder:
      case DiskCall::kUnlockFolder:
      case DiskCall::kTakeWriteLease:
      case DiskCall::kReleaseLease: break;
      case DiskCall::kRead: {
        while (next_read < reads.size() && served(reads[next_read].record)) ++next_read;
        if (call.path != "callers" || next_read == reads.size()) break;
        const RecordRead& read = reads[next_read++];
        const std::uint64_t block = BlockOf(read.record);
        if (block < call.offset ||
            block + std::min(kBlock, callers_length - block) > call.offset + call.length) {
          why << "read " << i << " at " << call.offset << " misses record " << read.record << "; ";
          break;
        }
        window_start = call.offset;
        window_end = call.offset + call.length;
        line = read.line;
        break;
      }
    }
    if (line == 0) {
      why << CallName(call.call) << " " << call.path << " (call " << i << ") fits no step; ";
    }
    ops.push_back({i, call.call, ++counts[static_cast<std::size_t>(call.call)], call.path, line});
  }
  for (; all_reads_made && next_read < reads.size(); ++next_read) {
    if (!served(reads[next_read].record)) {
      why << "record " << reads[next_read].record << " at line " << reads[next_read].line
          << " was never read from the disk; ";
    }
  }
  *problem = why.str();
  return ops;
}

}  // namespace logsnip::testing
