// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_HOLDER_WAIT_H_
#define LOGSNIP_COMMAND_LINE_HOLDER_WAIT_H_

#include <chrono>
#include <functional>
#include <optional>

#include "log/disk.h"

namespace logsnip {

// How often a wait for the holders of a file looks again.
inline constexpr std::chrono::milliseconds kHolderLookInterval{20};

// Waits until no other process has the file open as `handle` open,
// looking once and then every kHolderLookInterval for up to `wait`, and
// calling `between_looks` (which may throw, to stop the wait) before each
// look after the first. Returns a process that has it open still, or
// nothing. Raises the disk's error.
std::optional<FileHolder> WaitUntilNoHolder(Disk& disk, FileHandle handle,
                                            std::chrono::milliseconds wait,
                                            const std::function<void()>& between_looks);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_HOLDER_WAIT_H_
