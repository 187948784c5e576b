// SPDX-License-Identifier: MIT
#include "support/holding_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <stdexcept>

namespace logsnip::testing {

// Forks a child that opens a file and keeps it open until told to stop, with two pipes between
// them. One carries a byte back saying whether the open worked, so the constructor returns only
// once the file is held. The other carries no data: closing its write end in Release gives the
// child end of file, and it exits.
HoldingProcess::HoldingProcess(const std::filesystem::path& path, int flags) {
  std::array<int, 2> opened{};
  std::array<int, 2> release{};
  if (pipe2(opened.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  if (pipe2(release.data(), O_CLOEXEC) != 0) {
    close(opened[0]);
    close(opened[1]);
    throw std::runtime_error("pipe2 failed");
  }
  pid_ = fork();
  if (pid_ == 0) {
    // It holds the file and the pipes, nothing it inherited besides.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != opened[1] && fd != release[0]) close(fd);
    }
    const char done = open(path.c_str(), flags) >= 0 ? 'y' : 'n';
    if (write(opened[1], &done, 1) != 1) _exit(1);
    char never = 0;
    _exit(read(release[0], &never, 1) < 0 ? 1 : 0);
  }
  // With this copy closed, a child that dies early gives end of file below instead of an endless
  // wait.
  close(opened[1]);
  close(release[0]);
  release_ = release[1];
  char done = 0;
  const bool read_one = read(opened[0], &done, 1) == 1;
  close(opened[0]);
  if (pid_ < 0 || !read_one || done != 'y') {
    Release();
    throw std::runtime_error("no process could hold " + path.string());
  }
}

std::string HoldingProcess::Command() const {
  std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
  std::string command;
  std::getline(comm, command);
  return command;
}

void HoldingProcess::Release() {
  // Makes a repeated call, such as the destructor's, do nothing.
  if (release_ < 0) return;
  close(release_);
  release_ = -1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

}  // namespace logsnip::testing
