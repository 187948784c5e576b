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
#include "errors/system_failure.h"

namespace logsnip {

using FileHandle = int;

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

// How Examine tells of a symbolic link.
enum class LinkFacts : std::uint8_t {
  kOfTheLink,  // what the link itself is
  // What it points to; a link that leads to nothing that can be examined
  // (a missing target, a loop) is told of as the link itself.
  kOfItsTarget,
};

// The permission bits that CreateInFolder gives a new file.
enum class NewFileAccess : std::uint8_t {
  kOwnerOnly,    // readable and writable by its owner alone (0600)
  kAsUmaskLets,  // readable and writable by all, less what the umask takes (0666)
};

// The file system as the program uses it: the calls it makes, and no
// others. Every name is reached relative to a folder opened once
// (OpenFolder), so that nothing the program does follows a path that may
// have changed in between; the calls on a handle follow. The command-line
// form keeps its folder open for the whole job; the interactive run opens
// the folder of a drive for each step that reaches it (see Drives).
//
// Every call returns a SystemFailure: its number kNone on success, else
// the program's error number of the failure with the errno behind it (0
// for a refusal on the disk's own rule) and the path or name the call was
// given (empty for a call on a handle). Nothing here raises or prints,
// and nothing is kept of a failure once it is returned. Paths are host
// paths; names are of one entry (IsUsableHostName).
class Disk {
 public:
  virtual ~Disk() = default;

  // The file's length in bytes.
  virtual SystemFailure Size(FileHandle handle, std::uint64_t* size) = 0;
  // Reads up to bytes.size() bytes at `offset`; `*count` gets how many were
  // read, fewer only at the end of the file.
  virtual SystemFailure ReadAt(FileHandle handle, std::uint64_t offset,
                               std::span<std::uint8_t> bytes, std::size_t* count) = 0;
  // Writes all of `bytes` at `offset`, growing the file as needed. A failed
  // write may have stored some of the bytes.
  virtual SystemFailure WriteAt(FileHandle handle, std::uint64_t offset,
                                std::span<const std::uint8_t> bytes) = 0;
  // Writes all of `bytes` at the end of a file that OpenInFolder opened
  // with OpenIntent::kAppendNotFollowing: at the end as it is when they
  // are written, after whatever another writer added since the file was
  // opened. A failed append may have stored some of the bytes. A handle
  // opened for reading refuses it; nothing may append through any other.
  virtual SystemFailure Append(FileHandle handle, std::span<const std::uint8_t> bytes) = 0;
  // Sets the length of a file open for writing: bytes past `length` are
  // dropped, a longer file reads as zeros up to it. Fails, changing
  // nothing, on a handle opened for reading.
  virtual SystemFailure Truncate(FileHandle handle, std::uint64_t length) = 0;
  // Closes the handle; it is gone even when closing reports a failure.
  virtual SystemFailure Close(FileHandle handle) = 0;
  // Makes the bytes written to the file durable (fsync).
  virtual SystemFailure Sync(FileHandle handle) = 0;

  // Calls on names of an open folder. A folder opened once is where every
  // name below is reached, whatever happens to the path that led to it;
  // none of them follows a symbolic link unless it says so.

  // Opens directory `dir`; `*folder` is closed with Close. kDiskNotReady
  // when `dir` is missing or no directory.
  virtual SystemFailure OpenFolder(const std::string& dir, FileHandle* folder) = 0;
  // `*names` gets the name of every entry of the folder but "." and "..",
  // of any kind, in no set order.
  virtual SystemFailure ListFolder(FileHandle folder, std::vector<std::string>* names) = 0;
  // What the entry `name` of the folder is; of a symbolic link, what
  // `links` says. kFileNotFound when there is none.
  virtual SystemFailure Examine(FileHandle folder, const std::string& name, LinkFacts links,
                                FileFacts* facts) = 0;
  // What the file open as `handle` is.
  virtual SystemFailure ExamineOpen(FileHandle handle, FileFacts* facts) = 0;
  // Where the symbolic link `name` of the folder points, as it is written.
  // kFileNotFound when there is no such link.
  virtual SystemFailure ReadLink(FileHandle folder, const std::string& name,
                                 std::string* target) = 0;
  // Opens the existing ordinary file `name` of the folder as `intent` says;
  // anything else of that name is kFileNotFound.
  virtual SystemFailure OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                                     FileHandle* handle) = 0;
  // Creates a file without a name in the folder, for reading and writing,
  // readable and writable by its owner alone; it is gone when closed unless
  // LinkInFolder names it. `*supported` is false, and nothing is created,
  // when the file system cannot make such a file.
  virtual SystemFailure CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) = 0;
  // Creates the new empty file `name` in the folder for reading and
  // writing, with the permission bits `access` says. Anything present of
  // that name, a symbolic link too, is kFileAlreadyExists.
  virtual SystemFailure CreateInFolder(FileHandle folder, const std::string& name,
                                       NewFileAccess access, FileHandle* handle) = 0;
  // Gives the file open as `handle` (an unnamed one too) the name `name` in
  // the folder, beside any it has, never replacing anything:
  // kFileAlreadyExists, changing nothing, when the name exists.
  virtual SystemFailure LinkInFolder(FileHandle handle, FileHandle folder,
                                     const std::string& name) = 0;
  // Gives file `from` of the folder the name `to` there, never replacing
  // anything: kFileAlreadyExists, changing nothing, when `to` exists. Where
  // the name is given by a link and the old name then removed, a failure
  // to remove it leaves both names and sets `*from_left`: the file has its
  // new name all the same.
  virtual SystemFailure PublishInFolder(FileHandle folder, const std::string& from,
                                        const std::string& to, bool* from_left) = 0;
  // Removes the name `name` (a symbolic link itself) from the folder;
  // kFileNotFound when there is none.
  virtual SystemFailure RemoveFromFolder(FileHandle folder, const std::string& name) = 0;
  // Makes the folder's entries durable. A file system that cannot sync a
  // folder has nothing more to make durable: kNone.
  virtual SystemFailure SyncFolder(FileHandle folder) = 0;
  // Gives the open file `owner` and `group` (kSameOwner: as they are),
  // then the permission bits `mode`.
  virtual SystemFailure SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                                     std::uint32_t mode) = 0;
  // Swaps the names `a` and `b` of the folder in one step: each then leads
  // to the file the other led to, and nothing is removed. kFileNotFound,
  // changing nothing, when either is missing. `*supported` is false, and
  // nothing is changed, when the file system cannot swap two names.
  virtual SystemFailure ExchangeInFolder(FileHandle folder, const std::string& a,
                                         const std::string& b, bool* supported) = 0;
  // Takes the folder's lock, which one open folder at a time holds, never
  // waiting for it: `*locked` is false when another open folder (another
  // run) holds it. It is given up by UnlockFolder or by closing `folder`.
  virtual SystemFailure LockFolder(FileHandle folder, bool* locked) = 0;
  // Gives up the folder's lock, if `folder` holds it.
  virtual SystemFailure UnlockFolder(FileHandle folder) = 0;
  // Takes a write lease on the file open as `handle`, the system's proof
  // that nothing else has the file open: `*taken` is false when something
  // does. While it is held, another program that opens the file waits (up
  // to the system's lease-break time) until it is released. `*supported`
  // is false, and nothing is taken, where the file system has no leases or
  // the program may not take one on this file.
  virtual SystemFailure TakeWriteLease(FileHandle handle, bool* taken, bool* supported) = 0;
  // Releases the lease taken on `handle`. `*broken` tells whether someone
  // tried to open the file while it was held (and waits, or waited, for
  // the release); it is true too when `handle` holds no lease (never
  // taken, or taken back by the system), as nothing then proves that the
  // file was left alone.
  virtual SystemFailure ReleaseLease(FileHandle handle, bool* broken) = 0;
};

// Whether the host can hold `name` as one file of a directory: not empty,
// not "." or "..", and without "/". Never fails.
bool IsUsableHostName(std::string_view name);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DISK_H_
