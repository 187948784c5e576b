// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_POSIX_DISK_H_
#define LOGSNIP_LOG_POSIX_DISK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "errors/system_failure.h"
#include "log/disk.h"

namespace logsnip {

// What a failed call was about: the file it names, or a directory that a
// drive or a look-up names, where a missing entry is a drive not ready.
enum class ErrnoSubject : std::uint8_t { kFile, kDirectory };

// The host's file system through POSIX calls. Handles are file
// descriptors. Interrupted calls are retried and short writes finished;
// every failure comes back as the error number of its errno, with that
// errno and the path or name the call was given.
class PosixDisk final : public Disk {
 public:
  // The length that fstat reports.
  SystemFailure Size(FileHandle handle, std::uint64_t* size) override;
  // Reads until `bytes` is full or the end of the file.
  SystemFailure ReadAt(FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes,
                       std::size_t* count) override;
  // Writes until all of `bytes` is written or a write fails; what the
  // writes before the failure stored stays in the file.
  SystemFailure WriteAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override;
  // write(2), which on a descriptor opened with O_APPEND puts each write
  // at the end of the file as it is then; short writes are finished (the
  // rest at the end as it is then) and interrupted ones retried.
  SystemFailure Append(FileHandle handle, std::span<const std::uint8_t> bytes) override;
  // ftruncate, retried when interrupted. A descriptor opened for reading
  // gives the number of EINVAL.
  SystemFailure Truncate(FileHandle handle, std::uint64_t length) override;
  // Closes the descriptor; an interrupted close counts as done.
  SystemFailure Close(FileHandle handle) override;
  // fsync, retried when interrupted.
  SystemFailure Sync(FileHandle handle) override;
  // open with O_DIRECTORY.
  SystemFailure OpenFolder(const std::string& dir, FileHandle* folder) override;
  // Reads the folder through a descriptor of its own, so that listing it
  // again starts at its first entry.
  SystemFailure ListFolder(FileHandle folder, std::vector<std::string>* names) override;
  // fstatat with AT_SYMLINK_NOFOLLOW; for the target of a link, fstatat
  // again following it, whose failure leaves the link's own facts.
  SystemFailure Examine(FileHandle folder, const std::string& name, LinkFacts links,
                        FileFacts* facts) override;
  // fstat.
  SystemFailure ExamineOpen(FileHandle handle, FileFacts* facts) override;
  // readlinkat; an entry that is no symbolic link is kFileNotFound.
  SystemFailure ReadLink(FileHandle folder, const std::string& name, std::string* target) override;
  // openat read-only and without waiting (O_NONBLOCK, then set back), so
  // that a pipe or device of that name never blocks the open, for
  // appending with O_RDWR | O_APPEND, with O_NOFOLLOW unless `intent`
  // follows links; anything but an ordinary file (a directory, a device, a
  // pipe) is kFileNotFound.
  SystemFailure OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                             FileHandle* handle) override;
  // O_TMPFILE with mode 0600. A file system that refuses it (EOPNOTSUPP,
  // EISDIR from a kernel without it, EINVAL) does not support it.
  SystemFailure CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) override;
  // openat with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600 or 0666, less
  // the umask.
  SystemFailure CreateInFolder(FileHandle folder, const std::string& name, NewFileAccess access,
                               FileHandle* handle) override;
  // linkat of /proc/self/fd/N with AT_SYMLINK_FOLLOW, which needs no
  // privilege; without /proc, linkat with AT_EMPTY_PATH, which does.
  SystemFailure LinkInFolder(FileHandle handle, FileHandle folder,
                             const std::string& name) override;
  // renameat2 with RENAME_NOREPLACE; where the file system refuses that
  // flag, linkat and then unlinkat.
  SystemFailure PublishInFolder(FileHandle folder, const std::string& from, const std::string& to,
                                bool* from_left) override;
  // unlinkat.
  SystemFailure RemoveFromFolder(FileHandle folder, const std::string& name) override;
  // fsync of the folder, retried when interrupted; EINVAL and ENOTSUP
  // count as done.
  SystemFailure SyncFolder(FileHandle folder) override;
  // fchown (left out when both stay), then fchmod.
  SystemFailure SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                             std::uint32_t mode) override;
  // renameat2 with RENAME_EXCHANGE. EINVAL, ENOSYS, EOPNOTSUPP and
  // ENOTSUP tell of a file system without it: not supported.
  SystemFailure ExchangeInFolder(FileHandle folder, const std::string& a, const std::string& b,
                                 bool* supported) override;
  // flock with LOCK_EX | LOCK_NB on the folder's descriptor: a lock of its
  // open file description, so that a second opening of the folder, in this
  // process too, is refused it (EWOULDBLOCK: not locked).
  SystemFailure LockFolder(FileHandle folder, bool* locked) override;
  // flock with LOCK_UN.
  SystemFailure UnlockFolder(FileHandle folder) override;
  // fcntl F_SETSIG with SIGURG, whose default action is to be ignored, so
  // that the lease-break signal is harmless (the terminal layer owns
  // SIGIO, the default one), then F_SETLEASE with F_WRLCK. EAGAIN and
  // EBUSY (the file is open elsewhere, in this process too) are not
  // taken; EINVAL, ENOSYS, EOPNOTSUPP, ENOTSUP (no leases here), EACCES
  // and EPERM (not the file's owner, without CAP_LEASE) not supported.
  SystemFailure TakeWriteLease(FileHandle handle, bool* taken, bool* supported) override;
  // F_GETLEASE, broken when it is no longer F_WRLCK (an opener waits, or
  // the system took the lease back after its break time), then
  // F_SETLEASE with F_UNLCK.
  SystemFailure ReleaseLease(FileHandle handle, bool* broken) override;
};

// The program's error number for an errno value: a missing file
// kFileNotFound, an existing one kFileAlreadyExists, no room or too large
// kDiskFull, a name the host refuses kBadFileName, too many open files
// kTooManyFiles, a read-only file system or refused permission
// kDiskWriteProtect, a missing device, medium or directory kDiskNotReady,
// anything else kDiskMediaError. 0 gives kNone. For a directory, a missing
// one (ENOENT) is kDiskNotReady too.
ErrorNumber ErrorNumberFromErrno(int err, ErrnoSubject subject = ErrnoSubject::kFile);

// The failure of a call on `path` (empty for a call on a handle) that set
// errno `err`: its error number by ErrorNumberFromErrno, `err` and `path`.
// The disk's and the processes' one way from errno to a failure; 0 gives
// success.
SystemFailure FailureFromErrno(int err, std::string path,
                               ErrnoSubject subject = ErrnoSubject::kFile);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_POSIX_DISK_H_
