// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_FAKE_PROCESSES_H_
#define LOGSNIP_TESTS_SUPPORT_FAKE_PROCESSES_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "errors/system_failure.h"
#include "log/processes.h"
#include "support/mem_disk.h"

namespace logsnip {

// The processes of a test, over the files of a MemDisk: which hold which
// file is what the test sets, by the file's inode (so the holders follow
// the file through its renames) or by the handle it is open as; a process
// whose open files cannot be examined may be added to every scan; and a
// scan may be made to stop short. Nothing sleeps.
class FakeProcesses final : public Processes {
 public:
  // Holders are looked up by the inode that `disk` gives each handle.
  explicit FakeProcesses(const MemDisk& disk) : disk_(disk) {}

  // The processes that FindHolders names for the file of inode `inode`.
  void SetHolders(std::uint64_t inode, std::vector<FileHolder> holders);
  // The same for the file at `path` of the disk; false when there is none.
  bool SetHolders(const std::string& path, std::vector<FileHolder> holders);
  // The processes named for the file open as `handle`, besides those of
  // its inode.
  void SetHandleHolders(FileHandle handle, std::vector<FileHolder> holders);
  // A process whose open files this one cannot examine: every scan names
  // it, with seen = false; nothing, none.
  void SetUnexaminable(std::optional<FileHolder> process) { unexaminable_ = std::move(process); }
  // Whether every scan stops short (complete = false) with what was set.
  void SetIncomplete(bool incomplete) { incomplete_ = incomplete; }
  // Who the program runs as (root, privileged, unless set).
  void SetIdentity(RunIdentity identity) { identity_ = std::move(identity); }
  // Makes the `nth` scan from now (1: the next) fail with `failure`.
  void FailScan(int nth, SystemFailure failure);
  // Calls `action` just before the `nth` scan from now (1: the next).
  void BeforeScan(int nth, std::function<void()> action);

  // How many scans were asked for.
  int scans() const { return scans_; }
  // The deadline the last scan was given.
  std::chrono::steady_clock::time_point last_deadline() const { return last_deadline_; }

  // Calls `stop` once (when it is given), and stops short as it says. A
  // handle that the disk does not know fails as fstat would (EBADF).
  SystemFailure FindHolders(FileHandle handle, std::chrono::steady_clock::time_point deadline,
                            const std::function<bool()>& stop, HolderScan* scan) override;
  // The identity set. Never fails.
  SystemFailure WhoRuns(RunIdentity* identity) override;

 private:
  const MemDisk& disk_;
  std::map<std::uint64_t, std::vector<FileHolder>> by_inode_;
  std::map<FileHandle, std::vector<FileHolder>> by_handle_;
  std::optional<FileHolder> unexaminable_;
  bool incomplete_ = false;
  RunIdentity identity_{0, 0, {}, true};
  std::map<int, SystemFailure> failures_;  // by scan number
  std::map<int, std::function<void()>> actions_;
  int scans_ = 0;
  std::chrono::steady_clock::time_point last_deadline_{};
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_FAKE_PROCESSES_H_
