// SPDX-License-Identifier: MIT
#include "command_line/holder_wait.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "errors/error_number.h"

namespace logsnip {

std::optional<FileHolder> WaitUntilNoHolder(Disk& disk, FileHandle handle,
                                            std::chrono::milliseconds wait,
                                            const std::function<void()>& between_looks) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    std::vector<FileHolder> holders;
    if (ErrorNumber error = disk.FindHolders(handle, &holders); error != ErrorNumber::kNone) {
      Raise(error);
    }
    if (holders.empty()) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      // The one with the lowest number, so that the answer does not hang
      // on the order of /proc.
      return *std::min_element(holders.begin(), holders.end(),
                               [](const auto& a, const auto& b) { return a.pid < b.pid; });
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kHolderLookInterval, deadline - now));
    between_looks();
  }
}

}  // namespace logsnip
