// SPDX-License-Identifier: MIT
#include "log/posix_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "log/posix_disk.h"

namespace logsnip {
namespace {

// A descriptor that closes itself.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A directory stream that closes itself (and the descriptor it was made of).
class Listing {
 public:
  explicit Listing(Descriptor& dir) : stream_(fdopendir(dir.get())) {
    if (stream_ != nullptr) dir.release();
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing() {
    if (stream_ != nullptr) closedir(stream_);
  }
  DIR* get() const { return stream_; }
  // The names of the entries but "." and "..", or the errno of reading.
  int Names(std::vector<std::string>* names) {
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(stream_);
      if (entry == nullptr) return errno;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names->emplace_back(name);
    }
  }

 private:
  DIR* stream_;
};

// Whether a failure to read a process's files says that it is gone (or
// its descriptor closed) rather than that it may not be looked at.
bool IsGone(int error) {
  return error == ENOENT || error == ESRCH;
}

// The process number that a /proc entry names, or 0 for any other entry.
int ProcessNumber(std::string_view name) {
  if (name.empty()) return 0;
  int pid = 0;
  for (char c : name) {
    if (c < '0' || c > '9' || pid > std::numeric_limits<int>::max() / 10 - 1) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// The text of the small file `path` below `dir_fd` (a /proc text), or the
// errno of opening or reading it.
int ReadText(int dir_fd, const std::string& path, std::string* text) {
  Descriptor file(openat(dir_fd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) return errno;
  std::string read_so_far;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = read(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    read_so_far.append(buffer.data(), static_cast<std::size_t>(n));
  }
  *text = std::move(read_so_far);
  return 0;
}

// The number after "KEY:" at the start of a line of an fdinfo text.
std::optional<std::uint64_t> FieldOf(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t value = 0;
    bool any = false;
    for (char c : line) {
      if (c < '0' || c > '9') break;
      if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      any = true;
    }
    return any ? std::optional(value) : std::nullopt;
  }
  return std::nullopt;
}

// The device of each mount of a mountinfo text, by mount number.
std::map<std::uint64_t, dev_t> MountDevices(std::string_view text) {
  std::map<std::uint64_t, dev_t> devices;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // "MNT_ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ..."
    unsigned long long id = 0;
    unsigned long long parent = 0;
    unsigned int major_number = 0;
    unsigned int minor_number = 0;
    const std::string copy(line);
    if (std::sscanf(copy.c_str(), "%llu %llu %u:%u", &id, &parent, &major_number, &minor_number) ==
        4) {
      devices[id] = makedev(major_number, minor_number);
    }
  }
  return devices;
}

// The file that the scan looks for, and what it learns of this process
// on the way.
class Target {
 public:
  Target(int proc_fd, const struct stat& facts, std::optional<std::uint64_t> mount)
      : proc_fd_(proc_fd), facts_(facts), mount_(mount) {}

  // Whether the descriptor whose fdinfo names (mount, inode) is the file.
  // `pid` is the process's entry, whose mountinfo tells a mount that this
  // process does not have.
  bool Is(const std::string& pid, std::uint64_t mount, std::uint64_t inode) {
    if (inode != facts_.st_ino) return false;
    if (mount_ && *mount_ == mount) return true;
    if (!own_mounts_) {
      std::string text;
      ReadText(proc_fd_, "self/mountinfo", &text);
      own_mounts_ = MountDevices(text);
    }
    if (auto found = own_mounts_->find(mount); found != own_mounts_->end()) {
      return found->second == facts_.st_dev;
    }
    std::string text;
    if (ReadText(proc_fd_, pid + "/mountinfo", &text) != 0) return false;
    const std::map<std::uint64_t, dev_t> theirs = MountDevices(text);
    const auto found = theirs.find(mount);
    return found != theirs.end() && found->second == facts_.st_dev;
  }
  // How this process's own /proc link of the file reads; nothing when it
  // cannot be read.
  const std::optional<std::string>& LinkText(int handle) {
    if (!link_read_) {
      link_read_ = true;
      std::array<char, 4096> buffer{};
      const std::string path = "self/fd/" + std::to_string(handle);
      const ssize_t n = readlinkat(proc_fd_, path.c_str(), buffer.data(), buffer.size());
      if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
        link_ = std::string(buffer.data(), static_cast<std::size_t>(n));
      }
    }
    return link_;
  }

 private:
  int proc_fd_;
  struct stat facts_;
  std::optional<std::uint64_t> mount_;
  std::optional<std::map<std::uint64_t, dev_t>> own_mounts_;
  bool link_read_ = false;
  std::optional<std::string> link_;
};

// What looking at one process found.
enum class Finding : std::uint8_t { kNone, kHolds, kUnseen };

// Whether process `pid` has the file of `target` (open here as `handle`)
// open, reading only /proc texts and links.
Finding LookAt(int proc_fd, const std::string& pid, int handle, Target& target) {
  Descriptor fds(openat(proc_fd, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fds.get() < 0) return IsGone(errno) ? Finding::kNone : Finding::kUnseen;
  const int fds_fd = fds.get();
  Listing listing(fds);
  if (listing.get() == nullptr) return IsGone(errno) ? Finding::kNone : Finding::kUnseen;
  std::vector<std::string> numbers;
  if (const int error = listing.Names(&numbers); error != 0) {
    return IsGone(error) ? Finding::kNone : Finding::kUnseen;
  }
  const std::string info_folder = pid + "/fdinfo/";
  for (const std::string& number : numbers) {
    std::string info;
    std::string info_path = info_folder;
    info_path += number;
    const int info_error = ReadText(proc_fd, info_path, &info);
    if (IsGone(info_error)) continue;  // closed meanwhile
    if (info_error == 0) {
      const std::optional<std::uint64_t> mount = FieldOf(info, "mnt_id");
      const std::optional<std::uint64_t> inode = FieldOf(info, "ino");
      if (mount && inode) {
        if (target.Is(pid, *mount, *inode)) return Finding::kHolds;
        continue;
      }
    }
    // A kernel whose fdinfo tells no inode: the link's text, read without
    // following it.
    std::array<char, 4096> buffer{};
    const ssize_t n = readlinkat(fds_fd, number.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      if (IsGone(errno)) continue;
      return Finding::kUnseen;
    }
    const std::optional<std::string>& own = target.LinkText(handle);
    if (!own) return Finding::kUnseen;
    if (std::string_view(buffer.data(), static_cast<std::size_t>(n)) == *own) {
      return Finding::kHolds;
    }
  }
  return Finding::kNone;
}

// The command name of process `pid` from PID/comm, without its line end;
// empty when it cannot be read.
std::string CommandOf(int proc_fd, const std::string& pid) {
  std::string command;
  if (ReadText(proc_fd, pid + "/comm", &command) != 0) return {};
  if (command.size() > 64) command.resize(64);
  while (!command.empty() && command.back() == '\n') command.pop_back();
  return command;
}

// Whether the kernel says that no other descriptor has the file open as
// `handle` open: this process holds a write lease on it, or can take one
// (which is given up again at once). A lease is had only when the file
// has no other descriptor; the signal of its break is one ignored by
// default, so that a writer opening the file meanwhile ends nothing.
bool HeldByNoOther(int handle) {
  const int held = fcntl(handle, F_GETLEASE);
  if (held == F_WRLCK) return true;
  if (held != F_UNLCK) return false;
  const int signal_before = fcntl(handle, F_GETSIG);
  if (signal_before < 0 || fcntl(handle, F_SETSIG, SIGURG) != 0) return false;
  const bool alone = fcntl(handle, F_SETLEASE, F_WRLCK) == 0;
  if (alone) fcntl(handle, F_SETLEASE, F_UNLCK);
  fcntl(handle, F_SETSIG, signal_before);
  return alone;
}

}  // namespace

PosixProcesses::PosixProcesses(std::string proc_root) : proc_root_(std::move(proc_root)) {}

SystemFailure PosixProcesses::FindHolders(FileHandle handle,
                                          std::chrono::steady_clock::time_point deadline,
                                          const std::function<bool()>& stop, HolderScan* scan) {
  struct stat facts {};
  if (fstat(handle, &facts) != 0) return FailureFromErrno(errno, "");
  if (HeldByNoOther(handle)) {
    *scan = HolderScan{};
    return {};
  }
  std::optional<std::uint64_t> mount;
  struct statx extended {};
  if (statx(handle, "", AT_EMPTY_PATH, STATX_MNT_ID, &extended) == 0 &&
      (extended.stx_mask & STATX_MNT_ID) != 0) {
    mount = extended.stx_mnt_id;
  }
  Descriptor proc(open(proc_root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (proc.get() < 0) return FailureFromErrno(errno, proc_root_, ErrnoSubject::kDirectory);
  const int proc_fd = proc.get();
  std::vector<std::string> entries;
  {
    Descriptor listed(openat(proc_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listed.get() < 0) return FailureFromErrno(errno, proc_root_, ErrnoSubject::kDirectory);
    Listing listing(listed);
    if (listing.get() == nullptr) {
      return FailureFromErrno(errno, proc_root_, ErrnoSubject::kDirectory);
    }
    if (const int error = listing.Names(&entries); error != 0) {
      return FailureFromErrno(error, proc_root_, ErrnoSubject::kDirectory);
    }
  }
  Target target(proc_fd, facts, mount);
  const int self = getpid();
  HolderScan found;
  for (const std::string& entry : entries) {
    const int pid = ProcessNumber(entry);
    if (pid <= 0 || pid == self) continue;
    if ((stop && stop()) || std::chrono::steady_clock::now() >= deadline) {
      found.complete = false;
      break;
    }
    const Finding finding = LookAt(proc_fd, entry, handle, target);
    if (finding == Finding::kNone) continue;
    found.holders.push_back(FileHolder{pid, CommandOf(proc_fd, entry), finding == Finding::kHolds});
  }
  *scan = std::move(found);
  return {};
}

SystemFailure PosixProcesses::WhoRuns(RunIdentity* identity) {
  RunIdentity who;
  who.user = geteuid();
  who.group = getegid();
  const int count = getgroups(0, nullptr);
  if (count < 0) return FailureFromErrno(errno, "");
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  if (got < 0) return FailureFromErrno(errno, "");
  who.groups.assign(groups.begin(), groups.begin() + got);
  who.privileged = who.user == 0;
  *identity = std::move(who);
  return {};
}

}  // namespace logsnip
