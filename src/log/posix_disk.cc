// SPDX-License-Identifier: MIT
#include "log/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace logsnip {

ErrorNumber ErrorNumberFromErrno(int err, ErrnoSubject subject) {
  switch (err) {
    case 0: return {};
    case ENOENT:
      return subject == ErrnoSubject::kDirectory ? ErrorNumber::kDiskNotReady
                                                 : ErrorNumber::kFileNotFound;
    case EEXIST: return ErrorNumber::kFileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorNumber::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case EILSEQ: return ErrorNumber::kBadFileName;
    case EMFILE:
    case ENFILE: return ErrorNumber::kTooManyFiles;
    case EROFS:
    case EACCES:
    case EPERM: return ErrorNumber::kDiskWriteProtect;
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ENOTCONN:
    case ENOTBLK: return ErrorNumber::kDiskNotReady;
    default: return ErrorNumber::kDiskMediaError;
  }
}

SystemFailure FailureFromErrno(int err, std::string path, ErrnoSubject subject) {
  if (err == 0) return {};
  return {ErrorNumberFromErrno(err, subject), err, std::move(path)};
}

namespace {

// The failure of a call on `path` whose errno is set just now.
SystemFailure ErrnoFailure(const std::string& path, ErrnoSubject subject = ErrnoSubject::kFile) {
  return FailureFromErrno(errno, path, subject);
}

// An offset as off_t, or nothing when the host cannot address it.
std::optional<off_t> ToOffset(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
  return static_cast<off_t>(offset);
}

// A directory stream that closes itself.
class DirStream {
 public:
  explicit DirStream(DIR* dir) : dir_(dir) {}
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  ~DirStream() {
    if (dir_ != nullptr) closedir(dir_);
  }
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Opens the existing ordinary file at `path` with `access` (O_RDONLY, or
// O_RDWR with O_APPEND, either perhaps with O_NOFOLLOW); anything else of
// that name (a directory, a device, a pipe) is kFileNotFound, but for a
// pipe or socket that turns an opener away at once (ENXIO), which gives
// the number of that.
SystemFailure OpenOrdinaryFile(int dir_fd, const std::string& path, int access,
                               FileHandle* handle) {
  // Non-blocking, so that a pipe of that name does not hang the open.
  int fd = openat(dir_fd, path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SystemFailure failure = ErrnoFailure(path);
    // A directory refuses to open for writing; a symbolic link refuses to
    // open when it may not be followed.
    if (failure.system_error == EISDIR ||
        (failure.system_error == ELOOP && (access & O_NOFOLLOW) != 0)) {
      failure.number = ErrorNumber::kFileNotFound;
    }
    return failure;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    SystemFailure failure = ErrnoFailure(path);
    close(fd);
    return failure;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return {ErrorNumber::kFileNotFound, 0, path};
  }
  // Reads and writes block as usual from here on; a descriptor whose flags
  // cannot be set back is given up with the error of that.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    SystemFailure failure = ErrnoFailure(path);
    close(fd);
    return failure;
  }
  *handle = fd;
  return {};
}

// Writes all of `bytes` by calls of `write_some(rest, done)`, which writes
// from `rest`, the bytes after the first `done`, and returns what write(2)
// does: interrupted calls are retried, short writes finished, and a write
// that takes nothing is a full disk.
template <typename WriteSome>
SystemFailure WriteFully(std::span<const std::uint8_t> bytes, WriteSome write_some) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write_some(bytes.subspan(done), done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoFailure({});
    }
    if (n == 0) return {ErrorNumber::kDiskFull, 0, {}};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The facts of a stat result.
FileFacts FactsOf(const struct stat& st) {
  FileFacts facts;
  if (S_ISREG(st.st_mode)) {
    facts.kind = FileFacts::Kind::kOrdinary;
  } else if (S_ISDIR(st.st_mode)) {
    facts.kind = FileFacts::Kind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    facts.kind = FileFacts::Kind::kSymbolicLink;
  }
  facts.device = st.st_dev;
  facts.inode = st.st_ino;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  facts.mode = st.st_mode & 07777;
  facts.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  facts.links = st.st_nlink;
  return facts;
}

// A descriptor that closes itself.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor over to a stream that closes it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The names of the entries of the directory open as `dir_fd` but "." and
// "..", each kept when `keep(dir_fd, entry)` holds; the directory is read
// through a descriptor of its own. A failure gives the number of its errno.
template <typename Keep>
SystemFailure ReadEntries(int dir_fd, std::vector<std::string>* names, Keep keep) {
  OwnedDescriptor own(openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (own.get() < 0) return ErrnoFailure({}, ErrnoSubject::kDirectory);
  DirStream stream(fdopendir(own.get()));
  if (stream.get() == nullptr) return ErrnoFailure({}, ErrnoSubject::kDirectory);
  const int read_fd = own.release();
  std::vector<std::string> listed;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (entry == nullptr) {
      if (errno != 0) return ErrnoFailure({}, ErrnoSubject::kDirectory);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (keep(read_fd, *entry)) listed.emplace_back(name);
  }
  *names = std::move(listed);
  return {};
}

// The path under /proc of the file open as `fd` in this process.
std::string ProcPathOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

SystemFailure PosixDisk::Size(FileHandle handle, std::uint64_t* size) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return ErrnoFailure({});
  *size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return {};
}

SystemFailure PosixDisk::ReadAt(FileHandle handle, std::uint64_t offset,
                                std::span<std::uint8_t> bytes, std::size_t* count) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::optional<off_t> at = ToOffset(offset + done);
    if (!at.has_value()) break;  // nothing lies that far into a file
    ssize_t n = pread(handle, bytes.data() + done, bytes.size() - done, *at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoFailure({});
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *count = done;
  return {};
}

SystemFailure PosixDisk::WriteAt(FileHandle handle, std::uint64_t offset,
                                 std::span<const std::uint8_t> bytes) {
  return WriteFully(bytes, [&](std::span<const std::uint8_t> rest, std::size_t done) -> ssize_t {
    std::optional<off_t> at = ToOffset(offset + done);
    if (!at.has_value()) {
      errno = EFBIG;  // past the largest offset the host can address
      return -1;
    }
    return pwrite(handle, rest.data(), rest.size(), *at);
  });
}

SystemFailure PosixDisk::Append(FileHandle handle, std::span<const std::uint8_t> bytes) {
  return WriteFully(bytes, [&](std::span<const std::uint8_t> rest, std::size_t /*done*/) {
    return write(handle, rest.data(), rest.size());
  });
}

SystemFailure PosixDisk::Truncate(FileHandle handle, std::uint64_t length) {
  std::optional<off_t> at = ToOffset(length);
  if (!at.has_value()) return {ErrorNumber::kDiskFull, 0, {}};
  while (ftruncate(handle, *at) != 0) {
    if (errno != EINTR) return ErrnoFailure({});
  }
  return {};
}

SystemFailure PosixDisk::Close(FileHandle handle) {
  if (close(handle) != 0 && errno != EINTR) return ErrnoFailure({});
  return {};
}

SystemFailure PosixDisk::Sync(FileHandle handle) {
  while (fsync(handle) != 0) {
    if (errno != EINTR) return ErrnoFailure({});
  }
  return {};
}

SystemFailure PosixDisk::OpenFolder(const std::string& dir, FileHandle* folder) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrnoFailure(dir, ErrnoSubject::kDirectory);
  *folder = fd;
  return {};
}

SystemFailure PosixDisk::ListFolder(FileHandle folder, std::vector<std::string>* names) {
  return ReadEntries(folder, names, [](int /*dir_fd*/, const dirent& /*entry*/) { return true; });
}

SystemFailure PosixDisk::Examine(FileHandle folder, const std::string& name, LinkFacts links,
                                 FileFacts* facts) {
  struct stat st {};
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrnoFailure(name);
  // A link whose target cannot be examined stays the link itself.
  struct stat target {};
  if (links == LinkFacts::kOfItsTarget && S_ISLNK(st.st_mode) &&
      fstatat(folder, name.c_str(), &target, 0) == 0) {
    st = target;
  }
  *facts = FactsOf(st);
  return {};
}

SystemFailure PosixDisk::ExamineOpen(FileHandle handle, FileFacts* facts) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return ErrnoFailure({});
  *facts = FactsOf(st);
  return {};
}

SystemFailure PosixDisk::ReadLink(FileHandle folder, const std::string& name, std::string* target) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = readlinkat(folder, name.c_str(), text.data(), text.size());
    if (n < 0)
      return errno == EINVAL ? SystemFailure{ErrorNumber::kFileNotFound, 0, name}
                             : ErrnoFailure(name);
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      *target = std::move(text);
      return {};
    }
    text.resize(text.size() * 2);  // it may have been cut short
  }
}

SystemFailure PosixDisk::OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                                      FileHandle* handle) {
  switch (intent) {
    case OpenIntent::kRead: return OpenOrdinaryFile(folder, name, O_RDONLY, handle);
    case OpenIntent::kReadNotFollowing:
      return OpenOrdinaryFile(folder, name, O_RDONLY | O_NOFOLLOW, handle);
    case OpenIntent::kAppendNotFollowing:
      return OpenOrdinaryFile(folder, name, O_RDWR | O_APPEND | O_NOFOLLOW, handle);
  }
  return {ErrorNumber::kIllegalFunctionCall, 0, name};
}

SystemFailure PosixDisk::CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) {
  int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      *supported = false;
      return {};
    }
    return ErrnoFailure({});
  }
  *supported = true;
  *handle = fd;
  return {};
}

SystemFailure PosixDisk::CreateInFolder(FileHandle folder, const std::string& name,
                                        NewFileAccess access, FileHandle* handle) {
  const mode_t mode = access == NewFileAccess::kOwnerOnly ? 0600 : 0666;
  int fd = openat(folder, name.c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return ErrnoFailure(name);
  *handle = fd;
  return {};
}

SystemFailure PosixDisk::LinkInFolder(FileHandle handle, FileHandle folder,
                                      const std::string& name) {
  if (linkat(AT_FDCWD, ProcPathOf(handle).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return {};
  }
  // Without /proc, the descriptor itself, where the process may.
  struct stat proc {};
  if (errno != ENOENT || stat("/proc/self/fd", &proc) == 0) return ErrnoFailure(name);
  if (linkat(handle, "", folder, name.c_str(), AT_EMPTY_PATH) != 0) return ErrnoFailure(name);
  return {};
}

SystemFailure PosixDisk::PublishInFolder(FileHandle folder, const std::string& from,
                                         const std::string& to, bool* from_left) {
  *from_left = false;
  if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return ErrnoFailure(from);
  if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return ErrnoFailure(from);
  *from_left = unlinkat(folder, from.c_str(), 0) != 0;
  return {};
}

SystemFailure PosixDisk::RemoveFromFolder(FileHandle folder, const std::string& name) {
  if (unlinkat(folder, name.c_str(), 0) != 0) return ErrnoFailure(name);
  return {};
}

SystemFailure PosixDisk::SyncFolder(FileHandle folder) {
  while (fsync(folder) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == ENOTSUP) return {};
    return ErrnoFailure({}, ErrnoSubject::kDirectory);
  }
  return {};
}

SystemFailure PosixDisk::SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                                      std::uint32_t mode) {
  if ((owner != kSameOwner || group != kSameOwner) &&
      fchown(handle, owner == kSameOwner ? static_cast<uid_t>(-1) : owner,
             group == kSameOwner ? static_cast<gid_t>(-1) : group) != 0) {
    return ErrnoFailure({});
  }
  if (fchmod(handle, mode & 07777) != 0) return ErrnoFailure({});
  return {};
}

namespace {

// Whether errno tells of a file system that lacks a feature: a call or a
// flag it does not know.
bool Unsupported(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

}  // namespace

SystemFailure PosixDisk::ExchangeInFolder(FileHandle folder, const std::string& a,
                                          const std::string& b, bool* supported) {
  *supported = true;
  if (renameat2(folder, a.c_str(), folder, b.c_str(), RENAME_EXCHANGE) == 0) {
    return {};
  }
  if (Unsupported(errno)) {
    *supported = false;
    return {};
  }
  return ErrnoFailure(a);
}

SystemFailure PosixDisk::LockFolder(FileHandle folder, bool* locked) {
  while (flock(folder, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return ErrnoFailure({}, ErrnoSubject::kDirectory);
    *locked = false;
    return {};
  }
  *locked = true;
  return {};
}

SystemFailure PosixDisk::UnlockFolder(FileHandle folder) {
  while (flock(folder, LOCK_UN) != 0) {
    if (errno != EINTR) return ErrnoFailure({}, ErrnoSubject::kDirectory);
  }
  return {};
}

SystemFailure PosixDisk::TakeWriteLease(FileHandle handle, bool* taken, bool* supported) {
  *taken = false;
  *supported = true;
  // The system tells the holder of a lease that someone waits by a
  // signal, SIGIO unless told otherwise; the terminal layer owns SIGIO, so
  // SIGURG, whose default action is to be ignored: the program learns of
  // the waiting opener from ReleaseLease, not from the signal.
  if (fcntl(handle, F_SETSIG, SIGURG) != 0) return ErrnoFailure({});
  if (fcntl(handle, F_SETLEASE, F_WRLCK) == 0) {
    *taken = true;
    return {};
  }
  if (errno == EAGAIN || errno == EBUSY) return {};
  // No leases on this file system (NFS among others), or none for this
  // program: not the file's owner and without CAP_LEASE.
  if (Unsupported(errno) || errno == EACCES || errno == EPERM) {
    *supported = false;
    return {};
  }
  return ErrnoFailure({});
}

SystemFailure PosixDisk::ReleaseLease(FileHandle handle, bool* broken) {
  const int held = fcntl(handle, F_GETLEASE);
  if (held < 0) return ErrnoFailure({});
  *broken = held != F_WRLCK;
  // A lease that the system took back after its break time is gone
  // already: nothing to release.
  if (fcntl(handle, F_SETLEASE, F_UNLCK) != 0 && !(held == F_UNLCK && errno == EAGAIN)) {
    return ErrnoFailure({});
  }
  return {};
}

}  // namespace logsnip
