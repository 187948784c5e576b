// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_MEM_DISK_H_
#define LOGSNIP_TESTS_SUPPORT_MEM_DISK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_number.h"
#include "log/disk.h"
#include "log/processes.h"
#include "support/disk_call.h"

namespace logsnip {

// One call that a MemDisk answered. A failure comes back with errno 0 and
// the path or name the call was given.
struct DiskCallRecord {
  DiskCall call;
  // The path of the file or folder the call reaches (see the folder
  // calls below).
  std::string path;
  // Reads and writes; where an append landed; the new length of a truncation.
  std::uint64_t offset = 0;
  std::size_t length = 0;  // reads, writes and appends: bytes asked for
  ErrorNumber result = ErrorNumber::kNone;
  bool on_folder = false;  // a Close of a folder's handle
};

// A file system held in memory that keeps every contract of PosixDisk:
// directories of ordinary files and subdirectories, exclusive creation,
// zero-filled holes, listings of every entry of a directory, files
// with several names (links) or none (unnamed files), owners, groups and
// permission bits. Paths split at their last "/"; a path without one lies
// in ".", which exists from the start. Directory names are compared after
// dropping leading "./" and trailing "/", so "./", "." and "" are one
// directory and "/d/" is "/d"; there are no symbolic links and no "..".
// The program runs as root unless SetIdentity says otherwise. Every call
// is logged.
class MemDisk final : public Disk {
 public:
  MemDisk();

  // What the disk holds, as a crash model needs it: which file each name
  // of each directory leads to, and the bytes, owner, group and mode of
  // each file that a name or an open handle reaches, by inode number.
  struct FileImage {
    std::vector<std::uint8_t> bytes;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;

    friend bool operator==(const FileImage&, const FileImage&) = default;
  };
  struct Image {
    // Directory, then name in it: the inode of the file it leads to.
    std::map<std::string, std::map<std::string, std::uint64_t>> names;
    std::map<std::uint64_t, FileImage> files;
    std::uint64_t next_inode = 0;  // above every inode the disk gave
  };
  // A disk of the directories and files of `image`, each file under its
  // names and with its inode number; nothing open, nobody holding a file.
  explicit MemDisk(const Image& image);
  Image TakeImage() const;
  // The inode of the file open as `handle`; nothing for any other handle.
  std::optional<std::uint64_t> InodeOf(FileHandle handle) const;
  // The directory of an open folder; nothing for any other handle.
  std::optional<std::string> FolderPath(FileHandle folder) const;

  // Makes a directory (and, for "a/b", an entry "b" in "a" when "a" exists).
  void AddDirectory(const std::string& dir);
  // Makes a directory refuse new files with kDiskWriteProtect.
  void SetWriteProtected(const std::string& dir, bool write_protected);
  // Puts a file with these bytes, creating its directory; replaces any.
  // It belongs to user 0 and group 0, with mode 0644.
  void AddFile(const std::string& path, std::vector<std::uint8_t> bytes);
  void AddFile(const std::string& path, std::string_view text);
  // Removes a file; a handle still open on it keeps working on its bytes,
  // as on POSIX.
  void RemoveFile(const std::string& path);
  // Gives the file at `path` a second name `link` (in any directory).
  // False when there is no such file.
  bool AddLink(const std::string& path, const std::string& link);
  // Gives the file or directory at `path` this owner, group and mode (a
  // directory has owner 0, group 0 and mode 0755 unless set). False when
  // there is no such file or directory.
  bool SetFileOwner(const std::string& path, std::uint32_t owner, std::uint32_t group,
                    std::uint32_t mode);
  // Who the program runs as, for SetOwnership (root, privileged, unless
  // set); the processes' own fake reports it separately.
  void SetIdentity(RunIdentity identity) { identity_ = std::move(identity); }
  // Whether CreateUnnamed can make unnamed files (it can unless set).
  void SetUnnamedFilesSupported(bool supported) { unnamed_supported_ = supported; }
  // Whether ExchangeInFolder can swap two names (it can unless set): a
  // file system without an exchange when false.
  void SetExchangeSupported(bool supported) { exchange_supported_ = supported; }
  // Whether a write lease is held on the file at `path` now.
  bool IsLeased(const std::string& path) const;

  bool HasFile(const std::string& path) const;
  // The file's bytes; nothing when there is no such file.
  std::optional<std::vector<std::uint8_t>> FileBytes(const std::string& path) const;
  // The facts of the file or directory at `path`; nothing when there is none.
  std::optional<FileFacts> FactsOf(const std::string& path) const;
  // The names of the ordinary files of a directory, in byte order.
  std::vector<std::string> FileNames(const std::string& dir) const;

  // Every call so far, in order.
  const std::vector<DiskCallRecord>& calls() const { return calls_; }
  // The calls of one kind, or of one kind on one path.
  std::vector<DiskCallRecord> CallsOf(DiskCall call) const;
  std::vector<DiskCallRecord> CallsOf(DiskCall call, const std::string& path) const;
  void ClearCalls() { calls_.clear(); }
  // The closes of files, in order, leaving out those of folders.
  std::vector<DiskCallRecord> FileCloses() const;
  // Handles not yet closed, open folders among them.
  int OpenHandleCount() const { return static_cast<int>(handles_.size() + folders_.size()); }
  // Whether some open handle is on `path`.
  bool IsOpen(const std::string& path) const;

  SystemFailure Size(FileHandle handle, std::uint64_t* size) override;
  SystemFailure ReadAt(FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes,
                       std::size_t* count) override;
  // A handle opened for reading or for appending refuses it with
  // kDiskMediaError (where a write at an offset through an appending
  // handle lands differs between hosts, so nothing may rely on it).
  SystemFailure WriteAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override;
  // Logged with the offset the bytes landed at. Any handle but one that
  // OpenInFolder opened for appending refuses it with kDiskMediaError.
  SystemFailure Append(FileHandle handle, std::span<const std::uint8_t> bytes) override;
  SystemFailure Truncate(FileHandle handle, std::uint64_t length) override;
  // Closes a file or a folder.
  SystemFailure Close(FileHandle handle) override;
  // A handle that is not open gives kDiskMediaError.
  SystemFailure Sync(FileHandle handle) override;
  // The folder calls are logged with the path of the name they reach
  // (the folder's own for OpenFolder, ListFolder, CreateUnnamed and
  // SyncFolder; "FROM -> TO" for a rename). A folder handle given where a
  // file's is wanted, or the other way round, gives kDiskMediaError.
  SystemFailure OpenFolder(const std::string& dir, FileHandle* folder) override;
  SystemFailure ListFolder(FileHandle folder, std::vector<std::string>* names) override;
  // There are no links: either LinkFacts tells the same.
  SystemFailure Examine(FileHandle folder, const std::string& name, LinkFacts links,
                        FileFacts* facts) override;
  SystemFailure ExamineOpen(FileHandle handle, FileFacts* facts) override;
  // There are no links: always kFileNotFound.
  SystemFailure ReadLink(FileHandle folder, const std::string& name, std::string* target) override;
  SystemFailure OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                             FileHandle* handle) override;
  SystemFailure CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) override;
  // The permission bits: 0600, or 0666 less a umask of 022.
  SystemFailure CreateInFolder(FileHandle folder, const std::string& name, NewFileAccess access,
                               FileHandle* handle) override;
  SystemFailure LinkInFolder(FileHandle handle, FileHandle folder,
                             const std::string& name) override;
  // Never leaves the old name.
  SystemFailure PublishInFolder(FileHandle folder, const std::string& from, const std::string& to,
                                bool* from_left) override;
  SystemFailure RemoveFromFolder(FileHandle folder, const std::string& name) override;
  SystemFailure SyncFolder(FileHandle folder) override;
  // Without privilege, another owner, or a group that the identity lacks,
  // gives kDiskWriteProtect and changes nothing.
  SystemFailure SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                             std::uint32_t mode) override;
  // Swaps two files of the folder; a subdirectory of either name gives
  // kDiskMediaError, a write-protected folder kDiskWriteProtect. Logged
  // as "A <-> B".
  SystemFailure ExchangeInFolder(FileHandle folder, const std::string& a, const std::string& b,
                                 bool* supported) override;
  // The lock of a directory (by its inode) is held by the folder handle
  // that took it; any other handle of that directory is refused it. Close
  // gives it up.
  SystemFailure LockFolder(FileHandle folder, bool* locked) override;
  SystemFailure UnlockFolder(FileHandle folder) override;
  // Taken when no other handle is open on the file. While it is held,
  // every opening of the file through this disk by another handle breaks
  // it (nothing here can wait). Close gives it up.
  SystemFailure TakeWriteLease(FileHandle handle, bool* taken, bool* supported) override;
  // Broken too when `handle` holds no lease.
  SystemFailure ReleaseLease(FileHandle handle, bool* broken) override;
  // Opens the file at `path` for appending as another program's writer
  // would (not logged): the handle holds the file open, so that a lease
  // is refused, until Close closes it. Nothing when there is no such file.
  std::optional<FileHandle> OpenWriter(const std::string& path);
  // Appends `bytes` to the file at `path` as another program would (the
  // call is not logged). False when there is no such file.
  bool AppendToFile(const std::string& path, std::span<const std::uint8_t> bytes);
  // Appends `bytes` to the file numbered `inode`, whatever its names (an
  // open handle may be all that reaches it), as another program that
  // opened it would (not logged). False when nothing reaches such a file.
  bool AppendToInode(std::uint64_t inode, std::span<const std::uint8_t> bytes);
  // Cuts the file at `path` to `length` bytes in place (not logged). False
  // when there is no such file.
  bool ShrinkFile(const std::string& path, std::size_t length);

 private:
  using Bytes = std::vector<std::uint8_t>;
  // One file, under any number of names.
  struct Node {
    Bytes bytes;
    std::uint64_t inode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0644;
  };
  using NodePtr = std::shared_ptr<Node>;
  struct Directory {
    // Shared with open handles, so that a removed file lives on for them.
    std::map<std::string, NodePtr> files;
    bool write_protected = false;
    std::uint64_t inode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0755;
  };
  struct OpenFile {
    std::string path;
    NodePtr node;
    bool writable;
    bool appending = false;
  };
  struct Place {
    std::string dir;
    std::string name;
  };
  enum class DirState : std::uint8_t { kPresent, kMissing, kFile };

  static std::string NormalDir(std::string_view dir);
  static std::string Join(const std::string& dir, const std::string& name);
  static Place Split(const std::string& path);
  static std::string NormalPath(const std::string& path);
  DirState StateOf(const std::string& dir) const;
  // What opening or creating a file in `dir` fails with when the directory
  // is not there: kNone when it is.
  ErrorNumber MissingDirectoryError(const std::string& dir) const;
  bool IsSubdirectory(const std::string& dir, const std::string& name) const;
  const NodePtr* FileAt(const Place& place) const;
  NodePtr NewNode(Bytes bytes);
  Directory& MakeDirectory(const std::string& dir);
  FileHandle Open(std::string path, NodePtr node, bool writable, bool appending = false);
  // The directory of an open folder; nullptr for any other handle.
  const std::string* FolderOf(FileHandle folder) const;
  // Whether `name` may be given to a new entry of `dir`: kNone, or why not.
  ErrorNumber NewEntryError(const std::string& dir, const std::string& name) const;
  // Logs the call; its failure, if it is one, with the path or name
  // `given`.
  SystemFailure Log(DiskCallRecord record, std::string given = {});
  // How many names of any directory lead to `node`.
  std::uint64_t LinksOf(const NodePtr& node) const;
  // The facts of a file that `node` is.
  FileFacts FactsOfNode(const Node& node) const;

  std::map<std::string, Directory> dirs_;
  std::map<FileHandle, OpenFile> handles_;
  std::map<FileHandle, std::string> folders_;
  FileHandle next_handle_ = 3;
  std::uint64_t next_inode_ = 2;
  std::vector<DiskCallRecord> calls_;
  RunIdentity identity_{0, 0, {}, true};
  bool unnamed_supported_ = true;
  bool exchange_supported_ = true;
  // The folder handle that holds each directory's lock, by its inode.
  std::map<std::uint64_t, FileHandle> folder_locks_;
  // The write leases, by the inode of their file.
  struct Lease {
    FileHandle holder;
    bool broken = false;
  };
  std::map<std::uint64_t, Lease> leases_;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_MEM_DISK_H_
