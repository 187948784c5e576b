// SPDX-License-Identifier: MIT
// A child process that keeps a file open, as a logger does, until released.
#ifndef LOGSNIP_TESTS_SUPPORT_HOLDING_PROCESS_H_
#define LOGSNIP_TESTS_SUPPORT_HOLDING_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace logsnip::testing {

// Forks a child that opens `path` with `flags` (open(2)), holding that file
// and nothing else it inherited, and waits until it has; it then waits
// until it is released. Throws std::runtime_error when the child cannot be
// made or cannot open the file.
class HoldingProcess {
 public:
  HoldingProcess(const std::filesystem::path& path, int flags);
  ~HoldingProcess() { Release(); }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The child's command name, as /proc shows it.
  std::string Command() const;
  // Closes the file and ends the child; back once it is gone.
  void Release();

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_HOLDING_PROCESS_H_
