// SPDX-License-Identifier: MIT
#include "log/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace logsnip {

ErrorNumber ErrorNumberFromErrno(int err, ErrnoSubject subject) {
  switch (err) {
    case 0: return ErrorNumber::kNone;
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

namespace {

// The failure of a call on `path` whose errno is set just now.
SystemFailure ErrnoFailure(const std::string& path, ErrnoSubject subject = ErrnoSubject::kFile) {
  const int err = errno;
  return {ErrorNumberFromErrno(err, subject), err, path};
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

// Whether `entry` of the directory open as `dir_fd` is an ordinary file,
// following symbolic links. An entry that cannot be examined counts as none.
bool IsOrdinaryFile(int dir_fd, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return fstatat(dir_fd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// Opens the existing ordinary file at `path` with `access` (O_RDONLY, or
// O_WRONLY with O_APPEND); anything else of that name (a directory, a
// device, a pipe) is kFileNotFound, but for a pipe or socket that turns a
// writer away at once (ENXIO), which gives the number of that.
SystemFailure OpenOrdinaryFile(const std::string& path, int access, FileHandle* handle) {
  // Non-blocking, so that a pipe of that name does not hang the open.
  int fd = open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SystemFailure failure = ErrnoFailure(path);
    // A directory refuses to open for writing.
    if (failure.system_error == EISDIR) failure.number = ErrorNumber::kFileNotFound;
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

}  // namespace

ErrorNumber PosixDisk::Kept(SystemFailure failure) {
  const ErrorNumber number = failure.number;
  if (number != ErrorNumber::kNone) last_failure_ = std::move(failure);
  return number;
}

ErrorNumber PosixDisk::LastError(ErrnoSubject subject, const std::string& path) {
  return Kept(ErrnoFailure(path, subject));
}

ErrorNumber PosixDisk::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return LastError(ErrnoSubject::kDirectory, dir);
  DirStream stream(fdopendir(dir_fd));
  if (stream.get() == nullptr) {
    ErrorNumber error = LastError(ErrnoSubject::kDirectory, dir);
    close(dir_fd);
    return error;
  }
  std::vector<std::string> listed;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (entry == nullptr) {
      if (errno != 0) return LastError(ErrnoSubject::kDirectory, dir);
      break;
    }
    if (IsOrdinaryFile(dir_fd, *entry)) listed.emplace_back(entry->d_name);
  }
  *names = std::move(listed);
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::OpenForReading(const std::string& path, FileHandle* handle) {
  return Kept(OpenOrdinaryFile(path, O_RDONLY, handle));
}

ErrorNumber PosixDisk::OpenForAppending(const std::string& path, FileHandle* handle) {
  return Kept(OpenOrdinaryFile(path, O_WRONLY | O_APPEND, handle));
}

ErrorNumber PosixDisk::CreateNew(const std::string& path, FileHandle* handle) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return LastError(ErrnoSubject::kFile, path);
  *handle = fd;
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::Size(FileHandle handle, std::uint64_t* size) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return LastError();
  *size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::ReadAt(FileHandle handle, std::uint64_t offset,
                              std::span<std::uint8_t> bytes, std::size_t* count) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::optional<off_t> at = ToOffset(offset + done);
    if (!at.has_value()) break;  // nothing lies that far into a file
    ssize_t n = pread(handle, bytes.data() + done, bytes.size() - done, *at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *count = done;
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::WriteAt(FileHandle handle, std::uint64_t offset,
                               std::span<const std::uint8_t> bytes) {
  return Kept(
      WriteFully(bytes, [&](std::span<const std::uint8_t> rest, std::size_t done) -> ssize_t {
        std::optional<off_t> at = ToOffset(offset + done);
        if (!at.has_value()) {
          errno = EFBIG;  // past the largest offset the host can address
          return -1;
        }
        return pwrite(handle, rest.data(), rest.size(), *at);
      }));
}

ErrorNumber PosixDisk::Append(FileHandle handle, std::span<const std::uint8_t> bytes) {
  return Kept(WriteFully(bytes, [&](std::span<const std::uint8_t> rest, std::size_t /*done*/) {
    return write(handle, rest.data(), rest.size());
  }));
}

ErrorNumber PosixDisk::Truncate(FileHandle handle, std::uint64_t length) {
  std::optional<off_t> at = ToOffset(length);
  if (!at.has_value()) return Kept({ErrorNumber::kDiskFull, 0, {}});
  while (ftruncate(handle, *at) != 0) {
    if (errno != EINTR) return LastError();
  }
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::Close(FileHandle handle) {
  if (close(handle) != 0 && errno != EINTR) return LastError();
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::Sync(FileHandle handle) {
  while (fsync(handle) != 0) {
    if (errno != EINTR) return LastError();
  }
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::SyncDirectory(const std::string& dir) {
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return LastError(ErrnoSubject::kDirectory, dir);
  ErrorNumber result = ErrorNumber::kNone;
  while (fsync(dir_fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOTSUP) result = LastError(ErrnoSubject::kDirectory, dir);
    break;
  }
  close(dir_fd);
  return result;
}

ErrorNumber PosixDisk::Publish(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return ErrorNumber::kNone;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return LastError(ErrnoSubject::kFile, to);
  }
  if (link(from.c_str(), to.c_str()) != 0) return LastError(ErrnoSubject::kFile, to);
  if (unlink(from.c_str()) != 0) return LastError(ErrnoSubject::kFile, from);
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::Replace(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return LastError(ErrnoSubject::kFile, to);
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::Remove(const std::string& path) {
  if (unlink(path.c_str()) != 0) return LastError(ErrnoSubject::kFile, path);
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::SameFile(FileHandle handle, const std::string& path, bool* same) {
  struct stat open_st {};
  struct stat path_st {};
  if (fstat(handle, &open_st) != 0) return LastError();
  if (stat(path.c_str(), &path_st) != 0) {
    if (errno != ENOENT) return LastError(ErrnoSubject::kFile, path);
    *same = false;
    return ErrorNumber::kNone;
  }
  *same = open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
  return ErrorNumber::kNone;
}

ErrorNumber PosixDisk::SameDirectory(const std::string& a, const std::string& b, bool* same) {
  struct stat st_a {};
  struct stat st_b {};
  if (stat(a.c_str(), &st_a) != 0) return LastError(ErrnoSubject::kDirectory, a);
  if (stat(b.c_str(), &st_b) != 0) return LastError(ErrnoSubject::kDirectory, b);
  if (!S_ISDIR(st_a.st_mode)) return Kept({ErrorNumber::kDiskNotReady, 0, a});
  if (!S_ISDIR(st_b.st_mode)) return Kept({ErrorNumber::kDiskNotReady, 0, b});
  *same = st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
  return ErrorNumber::kNone;
}

}  // namespace logsnip
