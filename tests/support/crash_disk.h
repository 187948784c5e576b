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
#include "support/disk_call.h"
#include "support/disk_wrapper.h"
#include "support/mem_disk.h"

namespace logsnip {

// Wraps a MemDisk and keeps, beside what it holds, what a crash would
// leave of it. A file's bytes (with its owner, group and mode) are durable
// once it is synced; the names of a directory once its folder is synced.
// Until then a crash may keep or lose each change of names (a
// create, link, rename, exchange or removal, as one) and each file's bytes
// since its last sync, each independently of the others; of bytes added
// since, it may also keep a part or their length alone (see CrashStates).
// After every call that may change the files, and after every append of
// the logger, the wrapper notes the moment, so that the states a crash at
// each moment could leave can be replayed.
//
// The logger (AppendAndSync, Append) opens the file by path for each
// record, as a real one does, so a write lease on that file makes it
// wait: the record, and every one after it, is queued, and made (appended
// to the file it was aimed at) when the lease is released or its handle
// closed. A queued record is not written, so not synced, until then.
class CrashDisk final : public DiskWrapper {
 public:
  explicit CrashDisk(MemDisk& inner);

  // Runs `action` before each call of the job but the reads, writes and
  // looks with which it copies records (ReadAt, WriteAt, Size, Examine,
  // ExamineOpen): where another program, a logger, acts between them.
  void BetweenCalls(std::function<void()> action) { between_calls_ = std::move(action); }

  // Appends `bytes` to the file that `path` names now and syncs it, as a
  // logger that opens the log for each record does. The inode it is aimed
  // at; nothing (and nothing queued) when there is no such file. While
  // that file is leased, or an earlier record waits, it is queued instead
  // (WaitingAppends), and counts among the synced records (Moment::appends)
  // only once made.
  std::optional<std::uint64_t> AppendAndSync(const std::string& path,
                                             std::span<const std::uint8_t> bytes);
  // The same without the sync: a logger whose bytes a crash may lose or
  // tear. It never counts among the synced records.
  std::optional<std::uint64_t> Append(const std::string& path, std::span<const std::uint8_t> bytes);
  // The logger's records queued behind a lease, not yet written.
  int WaitingAppends() const { return static_cast<int>(waiting_.size()); }

  // One moment of the run: what was durable, the changes of names not yet
  // durable in the order made, and the files as they were (those that no
  // name or handle reaches any more as they were last seen).
  struct Moment {
    std::string after;  // the call or append it followed
    int appends = 0;    // records of AppendAndSync made, and synced, by then
    int made = 0;       // records of AppendAndSync and Append made by then
    int waiting = 0;    // the logger's records queued then, not yet written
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

  // Whether CrashStates tears the bytes written since a sync, or keeps or
  // loses them whole.
  enum class Tears : std::uint8_t { kNone, kTornAndZeroFilled };
  // Every state a crash at `moment` could leave: each choice of the
  // pending changes of names that stay and of the files whose bytes since
  // their last sync stay. The first is the durable state alone. Then, with
  // kTornAndZeroFilled, for one file at a time that has grown since its
  // last sync from its durable bytes, with every choice of the others: the
  // durable bytes and the first 1, 36, 63 or 64 bytes added since (those
  // shorter than what was added), and the new length with the bytes added
  // read as zeros, as a file system that kept the length and not the data
  // leaves it. A state whose names reach no torn file is left out.
  static std::vector<MemDisk::Image> CrashStates(const Moment& moment,
                                                 Tears tears = Tears::kTornAndZeroFilled);

  LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_OVERRIDE)

 private:
  template <typename Forward>
  SystemFailure Observe(DiskCall call, FileHandle handle, Forward forward);
  // Notes the changes of names since the last look, what syncs made
  // durable, and the moment.
  void Note(DiskCall call, FileHandle handle, ErrorNumber result);

  // The lease-aware steps of these calls around `forward`, the call
  // passed on; every other call is `forward` alone.
  template <DiskCall kCall, typename Forward, typename... Args>
  SystemFailure Pass(Forward forward, const Args&... args);
  // A logger's record: appended to `inode`, synced when `sync`.
  struct LoggerRecord {
    std::string path;
    std::uint64_t inode;
    std::vector<std::uint8_t> bytes;
    bool sync;
  };
  // Makes the record now, or queues it behind a lease.
  std::optional<std::uint64_t> WriteRecord(const std::string& path,
                                           std::span<const std::uint8_t> bytes, bool sync);
  void Make(const LoggerRecord& record);
  // Gives up the lease of `handle`, if it holds one, and makes the records
  // that waited for it; whether there were any.
  bool EndLease(FileHandle handle);
  void PushMoment(std::string after, std::uint64_t next_inode);

  MemDisk& inner_;
  std::function<void()> between_calls_;
  MemDisk::Image durable_;
  MemDisk::Image live_;  // as at the last look
  std::vector<Moment::NameChange> pending_;
  std::map<std::uint64_t, MemDisk::FileImage> seen_;
  std::vector<Moment> moments_;
  int appends_ = 0;
  int made_ = 0;
  std::map<std::uint64_t, FileHandle> leases_;  // the handle that holds each, by inode
  std::vector<LoggerRecord> waiting_;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_CRASH_DISK_H_
