// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DISK_H_
#define LOGSNIP_LOG_DISK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_number.h"

namespace logsnip {

using FileHandle = int;

// What the system said about a call that failed, for a message that says
// more than its error number.
struct SystemFailure {
  ErrorNumber number = ErrorNumber::kNone;  // what the call returned
  int system_error = 0;  // its errno; 0 when the disk refused on a rule of its own
  std::string path;      // the path it was given; empty for a call on a handle

  friend bool operator==(const SystemFailure&, const SystemFailure&) = default;
};

// The file system as the record files need it. Every call returns
// ErrorNumber::kNone on success or the program's error number of the
// failure; nothing here raises or prints. Paths are host paths.
class Disk {
 public:
  virtual ~Disk() = default;

  // Looks in directory `dir` for an ordinary file named `name`: an exact
  // match first, else the lowest in byte order of those whose names differ
  // only in the case of the letters A to Z. `*found` gets the name as the
  // directory holds it. kFileNotFound when there is none or `name` is no
  // usable host name; otherwise the error of ListFiles. The same rule for
  // every disk: it is built on ListFiles alone.
  ErrorNumber Find(const std::string& dir, const std::string& name, std::string* found);

  // `*names` gets the names of the ordinary files in directory `dir` (links
  // count as what they point to), in no set order. kDiskNotReady when `dir`
  // is missing or no directory; the error of opening or reading it otherwise.
  virtual ErrorNumber ListFiles(const std::string& dir, std::vector<std::string>* names) = 0;
  // Opens an existing ordinary file for reading only.
  virtual ErrorNumber OpenForReading(const std::string& path, FileHandle* handle) = 0;
  // Opens an existing ordinary file for writing at its end, so that
  // writers of the same file never overwrite each other's records. Writes
  // through the handle go through Append: where WriteAt would put them
  // differs between hosts (POSIX at the offset, Linux at the end).
  virtual ErrorNumber OpenForAppending(const std::string& path, FileHandle* handle) = 0;
  // Creates a new empty file for reading and writing. Never opens what
  // exists (kFileAlreadyExists) and never follows a final symbolic link.
  virtual ErrorNumber CreateNew(const std::string& path, FileHandle* handle) = 0;
  // The file's length in bytes.
  virtual ErrorNumber Size(FileHandle handle, std::uint64_t* size) = 0;
  // Reads up to bytes.size() bytes at `offset`; `*count` gets how many were
  // read, fewer only at the end of the file.
  virtual ErrorNumber ReadAt(FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes,
                             std::size_t* count) = 0;
  // Writes all of `bytes` at `offset`, growing the file as needed. A failed
  // write may have stored some of the bytes.
  virtual ErrorNumber WriteAt(FileHandle handle, std::uint64_t offset,
                              std::span<const std::uint8_t> bytes) = 0;
  // Writes all of `bytes` at the end of a file open through
  // OpenForAppending: at the end as it is when they are written, after
  // whatever another writer added since the file was opened. A failed
  // append may have stored some of the bytes. A handle opened for reading
  // refuses it.
  virtual ErrorNumber Append(FileHandle handle, std::span<const std::uint8_t> bytes) = 0;
  // Sets the length of a file open for writing: bytes past `length` are
  // dropped, a longer file reads as zeros up to it. Fails, changing
  // nothing, on a handle opened for reading.
  virtual ErrorNumber Truncate(FileHandle handle, std::uint64_t length) = 0;
  // Closes the handle; it is gone even when closing reports a failure.
  virtual ErrorNumber Close(FileHandle handle) = 0;
  // Makes the bytes written to the file durable (fsync).
  virtual ErrorNumber Sync(FileHandle handle) = 0;
  // Makes the entries of directory `dir` durable (fsync of the directory).
  virtual ErrorNumber SyncDirectory(const std::string& dir) = 0;
  // Gives file `from` the name `to` in one step, never replacing anything:
  // kFileAlreadyExists, changing nothing, when `to` exists. `from` and `to`
  // lie in one directory.
  virtual ErrorNumber Publish(const std::string& from, const std::string& to) = 0;
  // Gives file `from` the name `to` in one step, replacing the file `to`.
  virtual ErrorNumber Replace(const std::string& from, const std::string& to) = 0;
  // Removes the name `path`; kFileNotFound when there is none.
  virtual ErrorNumber Remove(const std::string& path) = 0;
  // Whether `path` names the file open as `handle` now (false when it
  // names another file or nothing).
  virtual ErrorNumber SameFile(FileHandle handle, const std::string& path, bool* same) = 0;
  // Whether directories `a` and `b` are one directory, whatever the paths
  // that lead to it. kDiskNotReady when either is missing or no directory,
  // else the error of examining it.
  virtual ErrorNumber SameDirectory(const std::string& a, const std::string& b, bool* same) = 0;

  // Not a call on the file system: what the system said about the last
  // call that failed, on a disk that keeps it ({} otherwise). A call that
  // succeeds leaves it as it is, so it speaks of a raised error number only
  // when its number is that one.
  virtual SystemFailure LastFailure() const;
};

// Whether the host can hold `name` as one file of a directory: not empty,
// not "." or "..", and without "/". Never fails.
bool IsUsableHostName(std::string_view name);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DISK_H_
