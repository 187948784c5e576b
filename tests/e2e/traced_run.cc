// SPDX-License-Identifier: MIT
#include "traced_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "support/child_process.h"

namespace logsnip::e2e {

// Prepares the launch and the child's streams, then keeps a strict order: wait for the shell's own
// stop, attach the tracer, send SIGCONT. Continuing before attaching would let logsnip's first
// system calls pass untraced.
TracedRun StartTraced(const TempDir& dir, const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const std::filesystem::path& error_file,
                      std::optional<rlim_t> file_size_limit) {
  LaunchSpec launch;
  launch.program = "/bin/sh";
  // The shell gets the binary as $0 and `arguments` as $@; exec keeps the process id, so the pid
  // the tracer attached to becomes logsnip's.
  launch.arguments = {"-c", "kill -STOP $$; exec \"$0\" \"$@\"", LogsnipBinary()};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.working_directory = dir.Path();
  launch.environment = environment;
  launch.file_size_limit = file_size_limit;
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  EXPECT_GE(null_fd, 0);
  TracedRun run;
  const int error_fd =
      error_file.empty() ? null_fd
                         : open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(error_fd, 0) << error_file;
  run.pid = LaunchChild(launch, {null_fd, null_fd, error_fd});
  // Without an error file both variables hold the same descriptor, which must be closed only once.
  if (error_fd != null_fd) close(error_fd);
  close(null_fd);
  EXPECT_TRUE(WaitUntilStopped(run.pid, std::chrono::seconds(10)));
  run.tracer = std::make_unique<SyscallTracer>(run.pid);
  kill(run.pid, SIGCONT);
  return run;
}

}  // namespace logsnip::e2e
