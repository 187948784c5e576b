// SPDX-License-Identifier: MIT
// Running the program to its end with its standard streams on files, pipes or
// a pseudo-terminal of the test's choice, for the cases where it must refuse
// to start.
#ifndef LOGSNIP_TESTS_E2E_REDIRECTED_RUN_H_
#define LOGSNIP_TESTS_E2E_REDIRECTED_RUN_H_

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/exit_status.h"

namespace logsnip::e2e {

// What a standard stream of the program is connected to.
enum class StreamKind {
  kNull,      // /dev/null
  kPipe,      // a pipe: for input, one with no writer (immediate end of file);
              // for output, one the test reads
  kTerminal,  // the slave side of a pseudo-terminal (also the controlling
              // terminal); for output, what is written there is captured
};

// How to run the program. Standard error is always a pipe the test reads.
struct RedirectedRunOptions {
  std::string program = LogsnipBinary();
  std::vector<std::string> arguments{};
  std::filesystem::path working_directory{};
  std::vector<std::pair<std::string, std::string>> environment{};
  StreamKind input = StreamKind::kNull;
  StreamKind output = StreamKind::kPipe;
  // The run is killed (and the test fails) when it takes longer.
  std::chrono::milliseconds timeout{10000};
  // When set, the program runs as this user and group (see LaunchSpec).
  std::optional<std::pair<uid_t, gid_t>> user{};
  // RLIMIT_FSIZE in bytes for the program, with SIGXFSZ ignored (see
  // LaunchSpec): a write past it fails with EFBIG.
  std::optional<rlim_t> file_size_limit{};
};

// What the run produced.
struct RedirectedRunResult {
  ExitStatus status;
  std::string output;  // bytes written to standard output (when captured)
  std::string error;   // bytes written to standard error
};

// Runs the program until it ends and its output streams are closed. When it
// outlasts the timeout it is killed with SIGKILL, the test fails, and the
// result tells what was captured so far. Throws std::runtime_error when the
// program cannot be started.
RedirectedRunResult RunRedirected(const RedirectedRunOptions& options);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_REDIRECTED_RUN_H_
