// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_POSIX_PROCESSES_H_
#define LOGSNIP_LOG_POSIX_PROCESSES_H_

#include <chrono>
#include <functional>
#include <string>

#include "errors/system_failure.h"
#include "log/disk.h"
#include "log/processes.h"

namespace logsnip {

// The host's processes as Linux shows them under /proc. Nothing it does
// waits on a file system other than /proc's own: it reads the kernel's
// texts about descriptors and never what they lead to.
class PosixProcesses final : public Processes {
 public:
  // Reads the processes under `proc_root`: the host's /proc, or a folder
  // laid out like it (PID/fd/N links, PID/fdinfo/N texts, PID/comm,
  // PID/mountinfo, and "self" for this process). Never fails.
  explicit PosixProcesses(std::string proc_root = "/proc");

  // None, at once, where the kernel says that no other descriptor has the
  // file open (a write lease on it is held, or can be had and is given up
  // at once). Otherwise lists every PID/fd; a descriptor is the file open as `handle` when its
  // PID/fdinfo/N names the handle's inode and its mount (the handle's
  // mount number, or a mount of the handle's device in PID/mountinfo or
  // this process's), or, where fdinfo tells no inode, when its PID/fd/N
  // link reads as the handle's own /proc link does. A process gone
  // meanwhile is none; one whose fd folder or descriptors fail to read
  // otherwise (EACCES without CAP_SYS_PTRACE) is a holder with seen =
  // false. `deadline` and `stop` are looked at before each process. Fails
  // with the errno of fstat on `handle` (no path) or of reading
  // `proc_root` itself (that path).
  SystemFailure FindHolders(FileHandle handle, std::chrono::steady_clock::time_point deadline,
                            const std::function<bool()>& stop, HolderScan* scan) override;
  // The effective user and group, the supplementary groups; privileged
  // for the effective user 0. The errno of getgroups (no path).
  SystemFailure WhoRuns(RunIdentity* identity) override;

 private:
  std::string proc_root_;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_POSIX_PROCESSES_H_
