// SPDX-License-Identifier: MIT
// The command-line form started under the system-call tracer.
#ifndef LOGSNIP_TESTS_E2E_TRACED_RUN_H_
#define LOGSNIP_TESTS_E2E_TRACED_RUN_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syscall_tracer.h"
#include "temp_dir.h"

namespace logsnip::e2e {

// A run of logsnip, traced from its first call.
struct TracedRun {
  pid_t pid = -1;
  std::unique_ptr<SyscallTracer> tracer;
};

// Starts logsnip with `arguments` in `dir`, its standard streams on
// /dev/null and `environment` added to the test's: a shell stops itself so
// that the tracer is in place before logsnip takes its place, and then goes
// on. Standard error goes to `error_file` instead where one is given
// (made or emptied), and `file_size_limit` bounds the files it writes
// (see LaunchSpec). A failure to start is a failure of the calling test.
TracedRun StartTraced(const TempDir& dir, const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment = {},
                      const std::filesystem::path& error_file = {},
                      std::optional<rlim_t> file_size_limit = std::nullopt);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_TRACED_RUN_H_
