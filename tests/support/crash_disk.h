// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_CRASH_DISK_H_
#define LOGSNIP_TESTS_SUPPORT_CRASH_DISK_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "log/disk.h"
#include "log/disk_wrapper.h"
#include "support/disk_call.h"
#include "support/mem_disk.h"

namespace logsnip {

// Wraps a MemDisk and keeps, beside what it holds, what a crash would
// leave of it. A file's bytes (with its owner, group and mode) are durable
// once it is synced; the names of a directory once its folder is synced
// (SyncDirectory, which the command-line job does not call, makes nothing
// durable). Until then a crash may keep or lose each change of names (a
// create, link, rename or removal, as one) and each file's bytes since its
// last sync, each independently of the others. After every call that may
// change the files, and after every append of AppendAndSync, the wrapper
// notes the moment, so that the states a crash at each moment could leave
// can be replayed.
class CrashDisk final : public DiskWrapper {
 public:
  explicit CrashDisk(MemDisk& inner);

  // Runs `action` before each call of the job but the reads, writes and
  // looks with which it copies records (ReadAt, WriteAt, Size, Examine,
  // ExamineOpen): where another program, a logger, acts between them.
  void BetweenCalls(std::function<void()> action) { between_calls_ = std::move(action); }

  // Appends `bytes` to the file that `path` names now and syncs it, as a
  // logger that opens the log for each record does. The inode it went to;
  // nothing when there is no such file.
  std::optional<std::uint64_t> AppendAndSync(const std::string& path,
                                             std::span<const std::uint8_t> bytes);

  // One moment of the run: what was durable, the changes of names not yet
  // durable in the order made, and the files as they were (those that no
  // name or handle reaches any more as they were last seen).
  struct Moment {
    std::string after;  // the call or append it followed
    int appends = 0;    // AppendAndSync calls made by then
    MemDisk::Image durable;
    struct NameChange {
      std::string dir;
      std::map<std::string, std::optional<std::uint64_t>> names;  // nothing: removed
    };
    std::vector<NameChange> pending;
    std::map<std::uint64_t, MemDisk::FileImage> files;
    std::uint64_t next_inode = 0;
  };
  const std::vector<Moment>& moments() const { return moments_; }

  // Every state a crash at `moment` could leave: each choice of the
  // pending changes of names that stay and of the files whose bytes since
  // their last sync stay. The first is the durable state alone.
  static std::vector<MemDisk::Image> CrashStates(const Moment& moment);

  LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_OVERRIDE)

 private:
  template <typename Forward>
  ErrorNumber Observe(DiskCall call, FileHandle handle, Forward forward);
  // Notes the changes of names since the last look, what syncs made
  // durable, and the moment.
  void Note(DiskCall call, FileHandle handle, ErrorNumber result);

  MemDisk& inner_;
  std::function<void()> between_calls_;
  MemDisk::Image durable_;
  MemDisk::Image live_;  // as at the last look
  std::vector<Moment::NameChange> pending_;
  std::map<std::uint64_t, MemDisk::FileImage> seen_;
  std::vector<Moment> moments_;
  int appends_ = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_CRASH_DISK_H_
