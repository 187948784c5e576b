// SPDX-License-Identifier: MIT
// logsnip_timed_run: runs a program and prints how long it took and how
// much memory it held at most, for scripts/bench-command-line --big.
//
// Usage: logsnip_timed_run PROGRAM [ARGUMENT...]
// Runs PROGRAM with its standard output sent to /dev/null and waits for it
// (wait4). Prints "run_us=T max_rss_kb=M status=S" on standard output: T
// the microseconds from just before the spawn to the end of the wait, M its
// peak resident set (ru_maxrss), S its exit status (128 + the signal that
// ended it). Exits 0 when PROGRAM exited 0, else 1; 2 when it could not be
// started.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: logsnip_timed_run PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "logsnip_timed_run: %s: %s\n", argv[1], std::strerror(spawned));
    return 2;
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("logsnip_timed_run: wait4");
      return 2;
    }
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("run_us=%lld max_rss_kb=%ld status=%d\n", static_cast<long long>(elapsed.count()),
              usage.ru_maxrss, exit_status);
  return exit_status == 0 ? 0 : 1;
}
