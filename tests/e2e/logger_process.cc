// SPDX-License-Identifier: MIT
#include "logger_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

namespace logsnip::e2e {

// Forks a child that appends the records and sends one result byte for each through a pipe, the
// only link between the two processes. The child works on its forked copy of records_, so byte i
// speaks for records_[i] in the parent. Synced() reads the pipe only after the child has ended, so
// the results must fit in the pipe's buffer; it also gives up pid_, which keeps the destructor
// from killing a reaped process.
LoggerProcess::LoggerProcess(std::filesystem::path path, std::vector<std::string> records,
                             std::chrono::microseconds pause, bool create,
                             std::optional<std::pair<uid_t, gid_t>> user)
    : records_(std::move(records)) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe for the logger");
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("fork of the logger");
  }
  if (pid_ == 0) {
    close(fds[0]);
    // The order matters: once setuid has given up root, setgroups and setgid would be refused.
    if (user &&
        (setgroups(0, nullptr) != 0 || setgid(user->second) != 0 || setuid(user->first) != 0)) {
      _exit(2);
    }
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
    for (const std::string& record : records_) {
      const int fd = open(path.c_str(), flags, 0644);
      bool synced =
          fd >= 0 && write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
      synced = synced && fsync(fd) == 0;
      // close comes first in the expression so that the descriptor is released even when the write
      // or fsync failed.
      if (fd >= 0) synced = close(fd) == 0 && synced;
      const char result = synced ? '1' : '0';
      if (write(fds[1], &result, 1) != 1) _exit(3);
      if (pause.count() > 0) usleep(static_cast<useconds_t>(pause.count()));
    }
    _exit(0);
  }
  // While the parent held this write end, the read loop in Synced() would never see end of file.
  close(fds[1]);
  results_ = fds[0];
}

LoggerProcess::~LoggerProcess() {
  if (pid_ > 0) KillAndReap(pid_);
  if (results_ >= 0) close(results_);
}

std::vector<std::string> LoggerProcess::Synced() {
  const std::optional<ExitStatus> end =
      ReapBefore(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  EXPECT_EQ(end, ExitStatus::Exited(0)) << "the logger";
  if (!end) KillAndReap(pid_);
  pid_ = -1;
  std::string results;
  char chunk[256];
  for (ssize_t n; (n = read(results_, chunk, sizeof chunk)) > 0;) {
    results.append(chunk, static_cast<std::size_t>(n));
  }
  std::vector<std::string> synced;
  // A child that ended early leaves fewer bytes than records; "101" yields the first and third.
  for (std::size_t i = 0; i < results.size() && i < records_.size(); ++i) {
    if (results[i] == '1') synced.push_back(records_[i]);
  }
  return synced;
}

bool WaitsInCall(pid_t pid, long number, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    std::string first;
    if (!(in >> first)) return false;  // gone
    // "running" while it runs, else the number of the call it is in.
    if (first == std::to_string(number)) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text;
      std::getline(stat, text);
      // The command name stands in parentheses and may itself hold spaces or ')', so the state
      // letter is found from the last one.
      const std::size_t paren = text.rfind(')');
      if (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S') {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::vector<std::pair<std::string, int>> RecordCounts(const std::string& bytes) {
  std::map<std::string, int> counts;
  // 150 bytes give records at 0 and 64; the last 22 bytes are not counted.
  for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) ++counts[bytes.substr(at, 64)];
  return {counts.begin(), counts.end()};
}

}  // namespace logsnip::e2e
