// SPDX-License-Identifier: MIT
// A logger in a process of its own, as the system's logger writes the
// CALLERS log: for each record it opens the file by its name, appends the
// record, syncs it and closes the file again.
#ifndef LOGSNIP_TESTS_E2E_LOGGER_PROCESS_H_
#define LOGSNIP_TESTS_E2E_LOGGER_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace logsnip::e2e {

// A forked process that appends `records` to the file at `path`, one at a
// time (open with O_APPEND, creating the file when `create`, then write,
// fsync, close), `pause` apart, as user `user` when given (the test must
// run as root for that). It goes on past a record that fails.
class LoggerProcess {
 public:
  // Starts it. Throws std::runtime_error when the fork or the pipe fails.
  LoggerProcess(std::filesystem::path path, std::vector<std::string> records,
                std::chrono::microseconds pause = std::chrono::microseconds(0), bool create = false,
                std::optional<std::pair<uid_t, gid_t>> user = std::nullopt);
  // Kills and reaps it when still running.
  ~LoggerProcess();
  LoggerProcess(const LoggerProcess&) = delete;
  LoggerProcess& operator=(const LoggerProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until it has ended (up to 30 s: a test failure then) and returns
  // the records whose open, write and fsync all succeeded, in order.
  std::vector<std::string> Synced();

 private:
  pid_t pid_ = -1;
  int results_ = -1;  // one byte per record: '1' synced, '0' not
  std::vector<std::string> records_;
};

// Waits until process `pid` sleeps inside system call `number` (as
// /proc/PID/syscall tells: blocked there, not merely passing); false when
// it ended or `timeout` passed first.
bool WaitsInCall(pid_t pid, long number,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

// How often each 64-byte record occurs in `bytes` (a last part record,
// if any, is left out).
std::vector<std::pair<std::string, int>> RecordCounts(const std::string& bytes);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_LOGGER_PROCESS_H_
