// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_PROCESSES_H_
#define LOGSNIP_LOG_PROCESSES_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "errors/system_failure.h"
#include "log/disk.h"

namespace logsnip {

// Who the program runs as: its user and group numbers, its other groups,
// and whether it may give a file any owner and group (root).
struct RunIdentity {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::vector<std::uint32_t> groups;
  bool privileged = false;
};

// A process, other than this one, that has a file open, or that may have
// it open: one whose open files this process may not see.
struct FileHolder {
  int pid = 0;
  std::string command;  // its command name, as the system keeps it
  bool seen = true;     // false: its descriptors could not be examined

  friend bool operator==(const FileHolder&, const FileHolder&) = default;
};

// What a look for the holders of a file found.
struct HolderScan {
  std::vector<FileHolder> holders;  // in no set order
  // False: the scan stopped at its deadline or when asked to stop; what it
  // did not look at counts as held.
  bool complete = true;

  friend bool operator==(const HolderScan&, const HolderScan&) = default;
};

// The other processes of the host, as far as the program asks about them:
// who runs the program and who holds a file. Each call returns its
// failure as a `SystemFailure`, as the disk's calls do: the error number,
// the errno and the path it was reading. Nothing here raises or prints.
class Processes {
 public:
  virtual ~Processes() = default;

  // `*scan` gets the other processes that have the file open as `handle`
  // open, or may have: a process whose descriptors this one may not read
  // is one (seen = false). Never stats or opens what a descriptor points
  // to. Stops at `deadline`, or as soon as `stop()` returns true, with
  // complete = false. The failure of examining `handle` (no path) or of
  // reading the list of processes itself (its folder's path).
  virtual SystemFailure FindHolders(FileHandle handle,
                                    std::chrono::steady_clock::time_point deadline,
                                    const std::function<bool()>& stop, HolderScan* scan) = 0;
  // Who the program runs as into `*identity`. The failure of asking the
  // system (no path).
  virtual SystemFailure WhoRuns(RunIdentity* identity) = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_PROCESSES_H_
