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

// What the file system tells of one file: its kind, which file it is, its
// owner and permissions, and its length.
struct FileFacts {
  enum class Kind : std::uint8_t { kOrdinary, kDirectory, kSymbolicLink, kOther };
  Kind kind = Kind::kOther;
  std::uint64_t device = 0;  // with `inode`: which file it is
  std::uint64_t inode = 0;
  std::uint32_t owner = 0;  // user and group numbers
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // the permission bits (07777)
  std::uint64_t size = 0;
  std::uint64_t links = 0;  // how many names lead to it (0 for a file without one)

  // Whether both facts are of one file, whatever names lead to it.
  bool SameFileAs(const FileFacts& other) const {
    return device == other.device && inode == other.inode;
  }
};

// An owner or group of SetOwnership that stays as it is.
inline constexpr std::uint32_t kSameOwner = 0xFFFFFFFF;

// How OpenInFolder opens an existing ordinary file.
enum class OpenIntent : std::uint8_t {
  kRead,                // for reading, following a symbolic link
  kReadNotFollowing,    // for reading; a symbolic link is no ordinary file
  kAppendNotFollowing,  // for reading and appending (see Append); the same
};

// The file system as the program uses it: the calls it makes, and no
// others. The command-line form reaches every name relative to a folder
// it opened once (the calls on names of an open folder, below), so that
// nothing it does follows a path that may have changed in between. The
// interactive run reaches its files by path through the drives: the
// look-up Find on ListFiles, OpenForReading, CreateNew, SyncDirectory and
// SameDirectory (Find and SameDirectory serve the command-line form's
// failure hints too). Every call
// returns ErrorNumber::kNone on success or the program's error number of
// the failure; nothing here raises or prints. Paths are host paths.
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
  // Writes `pieces` one after another at `offset`: the write that WriteAt
  // makes of their bytes joined, and fails as it does. Here they are
  // joined and given to WriteAt; a disk that can write them from where
  // they lie (pwritev) does so, sparing the copy.
  virtual ErrorNumber WriteGatheredAt(FileHandle handle, std::uint64_t offset,
                                      std::span<const std::span<const std::uint8_t>> pieces);
  // Writes all of `bytes` at the end of a file that OpenInFolder opened
  // with OpenIntent::kAppendNotFollowing: at the end as it is when they
  // are written, after whatever another writer added since the file was
  // opened. A failed append may have stored some of the bytes. A handle
  // opened for reading refuses it; nothing may append through any other.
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
  // Whether directories `a` and `b` are one directory, whatever the paths
  // that lead to it. kDiskNotReady when either is missing or no directory,
  // else the error of examining it.
  virtual ErrorNumber SameDirectory(const std::string& a, const std::string& b, bool* same) = 0;

  // Not a call on the file system: what the system said about the last
  // call that failed, on a disk that keeps it ({} otherwise). A call that
  // succeeds leaves it as it is, so it speaks of a raised error number only
  // when its number is that one.
  virtual SystemFailure LastFailure() const;

  // Calls on names of an open folder. A folder opened once is where every
  // name below is reached, whatever happens to the path that led to it;
  // none of them follows a symbolic link unless it says so. Names are of
  // one entry (IsUsableHostName).

  // Opens directory `dir`; `*folder` is closed with Close. kDiskNotReady
  // when `dir` is missing or no directory.
  virtual ErrorNumber OpenFolder(const std::string& dir, FileHandle* folder) = 0;
  // `*names` gets the name of every entry of the folder but "." and "..",
  // of any kind, in no set order.
  virtual ErrorNumber ListFolder(FileHandle folder, std::vector<std::string>* names) = 0;
  // What the entry `name` of the folder is, a symbolic link itself rather
  // than what it points to. kFileNotFound when there is none.
  virtual ErrorNumber Examine(FileHandle folder, const std::string& name, FileFacts* facts) = 0;
  // What the file open as `handle` is.
  virtual ErrorNumber ExamineOpen(FileHandle handle, FileFacts* facts) = 0;
  // Where the symbolic link `name` of the folder points, as it is written.
  // kFileNotFound when there is no such link.
  virtual ErrorNumber ReadLink(FileHandle folder, const std::string& name, std::string* target) = 0;
  // Opens the existing ordinary file `name` of the folder as `intent` says;
  // anything else of that name is kFileNotFound.
  virtual ErrorNumber OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                                   FileHandle* handle) = 0;
  // Creates a file without a name in the folder, for reading and writing,
  // readable and writable by its owner alone; it is gone when closed unless
  // LinkInFolder names it. `*supported` is false, and nothing is created,
  // when the file system cannot make such a file.
  virtual ErrorNumber CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) = 0;
  // Creates the new empty file `name` in the folder for reading and
  // writing, readable and writable by its owner alone. Anything present of
  // that name, a symbolic link too, is kFileAlreadyExists.
  virtual ErrorNumber CreateInFolder(FileHandle folder, const std::string& name,
                                     FileHandle* handle) = 0;
  // Gives the file open as `handle` (an unnamed one too) the name `name` in
  // the folder, beside any it has, never replacing anything:
  // kFileAlreadyExists, changing nothing, when the name exists.
  virtual ErrorNumber LinkInFolder(FileHandle handle, FileHandle folder,
                                   const std::string& name) = 0;
  // Gives file `from` of the folder the name `to` there, never replacing
  // anything: kFileAlreadyExists, changing nothing, when `to` exists. Where
  // the name is given by a link and the old name then removed, a failure
  // to remove it leaves both names and sets `*from_left`: the file has its
  // new name all the same.
  virtual ErrorNumber PublishInFolder(FileHandle folder, const std::string& from,
                                      const std::string& to, bool* from_left) = 0;
  // Removes the name `name` (a symbolic link itself) from the folder;
  // kFileNotFound when there is none.
  virtual ErrorNumber RemoveFromFolder(FileHandle folder, const std::string& name) = 0;
  // Makes the folder's entries durable. A file system that cannot sync a
  // folder has nothing more to make durable: kNone.
  virtual ErrorNumber SyncFolder(FileHandle folder) = 0;
  // Gives the open file `owner` and `group` (kSameOwner: as they are),
  // then the permission bits `mode`.
  virtual ErrorNumber SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                                   std::uint32_t mode) = 0;
  // Swaps the names `a` and `b` of the folder in one step: each then leads
  // to the file the other led to, and nothing is removed. kFileNotFound,
  // changing nothing, when either is missing. `*supported` is false, and
  // nothing is changed, when the file system cannot swap two names.
  virtual ErrorNumber ExchangeInFolder(FileHandle folder, const std::string& a,
                                       const std::string& b, bool* supported) = 0;
  // Takes the folder's lock, which one open folder at a time holds, never
  // waiting for it: `*locked` is false when another open folder (another
  // run) holds it. It is given up by UnlockFolder or by closing `folder`.
  virtual ErrorNumber LockFolder(FileHandle folder, bool* locked) = 0;
  // Gives up the folder's lock, if `folder` holds it.
  virtual ErrorNumber UnlockFolder(FileHandle folder) = 0;
  // Takes a write lease on the file open as `handle`, the system's proof
  // that nothing else has the file open: `*taken` is false when something
  // does. While it is held, another program that opens the file waits (up
  // to the system's lease-break time) until it is released. `*supported`
  // is false, and nothing is taken, where the file system has no leases or
  // the program may not take one on this file.
  virtual ErrorNumber TakeWriteLease(FileHandle handle, bool* taken, bool* supported) = 0;
  // Releases the lease taken on `handle`. `*broken` tells whether someone
  // tried to open the file while it was held (and waits, or waited, for
  // the release); it is true too when `handle` holds no lease (never
  // taken, or taken back by the system), as nothing then proves that the
  // file was left alone.
  virtual ErrorNumber ReleaseLease(FileHandle handle, bool* broken) = 0;
};

// Whether the host can hold `name` as one file of a directory: not empty,
// not "." or "..", and without "/". Never fails.
bool IsUsableHostName(std::string_view name);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DISK_H_
