// SPDX-License-Identifier: MIT
#include "command_line/holder_wait.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace logsnip {
namespace {

// The holder to name of those a look found: the lowest-numbered process
// seen to hold the file, else the lowest of those not seen, so that the
// answer does not hang on the order of /proc; nothing when there is none.
std::optional<FileHolder> Named(const std::vector<FileHolder>& holders) {
  std::optional<FileHolder> named;
  for (const FileHolder& holder : holders) {
    const bool better =
        !named || (holder.seen != named->seen ? holder.seen : holder.pid < named->pid);
    if (better) named = holder;
  }
  return named;
}

}  // namespace

JobFailure WaitUntilNoHolder(Processes& processes, FileHandle handle,
                             std::chrono::milliseconds wait,
                             const std::function<JobFailure()>& check,
                             std::optional<FileHolder>* holder) {
  holder->reset();
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + wait;
  // What `check` gave, once it gave anything: the wait ends with it.
  JobFailure stopped;
  const std::function<bool()> stop = [&] {
    if (!stopped) stopped = check();
    return static_cast<bool>(stopped);
  };
  std::optional<FileHolder> found_before;
  auto look_ends = std::max(deadline, start + kShortestLook);
  for (;;) {
    HolderScan scan;
    const SystemFailure scanned = processes.FindHolders(handle, look_ends, stop, &scan);
    if (stopped) return stopped;
    if (JobFailure failure = JobFailureOf(scanned, JobAction::kExamine)) return failure;
    *holder = Named(scan.holders);
    if (!*holder && scan.complete) return {};
    if (*holder) found_before = *holder;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (!*holder) *holder = found_before ? *found_before : FileHolder{0, {}, false};
      return {};
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kHolderLookInterval, deadline - now));
    if (stop()) return stopped;
    look_ends = deadline;
  }
}

}  // namespace logsnip
