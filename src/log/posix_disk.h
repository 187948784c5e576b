#ifndef LOGSNIP_LOG_POSIX_DISK_H_
#define LOGSNIP_LOG_POSIX_DISK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "errors/error_number.h"
#include "log/disk.h"

namespace logsnip {

// The host's file system through POSIX calls. Handles are file
// descriptors. Interrupted calls are retried and short writes finished;
// every failure comes back as the error number of its errno.
class PosixDisk final : public Disk {
 public:
  // Exact name first, then a scan of the directory for ordinary files whose
  // names differ only in the case of A to Z; of several such files the one
  // lowest in byte order wins. Symbolic links count as what they point to.
  // kDiskNotReady when `dir` cannot be opened as a directory.
  ErrorNumber Find(const std::string& dir, const std::string& name, std::string* found) override;
  // Opens read-only; anything but an ordinary file (a directory, a device,
  // a pipe) is kFileNotFound.
  ErrorNumber OpenForReading(const std::string& path, FileHandle* handle) override;
  // Creates exclusively with mode 0666 less the umask, never following a
  // final symbolic link: anything present at `path` is kFileAlreadyExists.
  ErrorNumber CreateNew(const std::string& path, FileHandle* handle) override;
  // The length that fstat reports.
  ErrorNumber Size(FileHandle handle, std::uint64_t* size) override;
  // Reads until `bytes` is full or the end of the file.
  ErrorNumber ReadAt(FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t* count) override;
  // Writes until all of `bytes` is written or a write fails.
  ErrorNumber WriteAt(FileHandle handle, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override;
  // Closes the descriptor; an interrupted close counts as done.
  ErrorNumber Close(FileHandle handle) override;
};

// The program's error number for an errno value: a missing file
// kFileNotFound, an existing one kFileAlreadyExists, no room or too large
// kDiskFull, a name the host refuses kBadFileName, too many open files
// kTooManyFiles, a read-only file system or refused permission
// kDiskWriteProtect, a missing device, medium or directory kDiskNotReady,
// anything else kDiskMediaError. 0 gives kNone.
ErrorNumber ErrorNumberFromErrno(int err);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_POSIX_DISK_H_
