// SPDX-License-Identifier: MIT
#include "redirected_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace logsnip::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// File descriptors opened for one run, closed when it is over.
class RunFds {
 public:
  RunFds() = default;
  // Closes whatever is still kept on each way out, a throw included, so the openings in
  // RunRedirected need no cleanup of their own.
  ~RunFds() {
    for (int fd : fds_) close(fd);
  }
  RunFds(const RunFds&) = delete;
  RunFds& operator=(const RunFds&) = delete;

  // Takes ownership of `fd` and hands it back, so an open call can be wrapped in place. A negative
  // `fd` throws with the reason from errno, so Keep must directly follow the call that failed.
  int Keep(int fd) {
    if (fd < 0) throw std::runtime_error("cannot open a stream: " + std::string(strerror(errno)));
    // Without this flag the program would inherit the test's own ends: a copy of its input pipe's
    // write end, for one, would keep that input from reaching end of file.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fds_.push_back(fd);
    return fd;
  }
  // Forgets the descriptor before closing it. Were it still listed, the destructor would close the
  // number again, by then perhaps given to another file.
  void Close(int fd) {
    std::erase(fds_, fd);
    close(fd);
  }

 private:
  std::vector<int> fds_;
};

// -1 marks an end that was not opened; RunRedirected tests `write_end` for it before closing.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe OpenPipe(RunFds& fds) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) < 0) throw std::runtime_error("pipe2 failed");
  return Pipe{fds.Keep(ends[0]), fds.Keep(ends[1])};
}

// Reads what `fd` has into `sink`; false once it reports end of file (for a
// pty master, EIO once the slave side is closed).
bool Drain(int fd, std::string& sink) {
  // Reads on until nothing is left, so `fd` must be non-blocking: EAGAIN is the way out that keeps
  // the stream open. End of file and errors other than EINTR and EAGAIN end the stream.
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      sink.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    return false;
  }
}

}  // namespace

// Opens the streams, launches the program, closes the child's ends, collects output until the
// streams end or time runs out, then reaps the child.
RedirectedRunResult RunRedirected(const RedirectedRunOptions& options) {
  RunFds fds;
  int master = -1;
  int slave = -1;
  // One pseudo-terminal serves input and output alike. When neither asks for it, `slave` stays -1
  // and is passed on as such.
  if (options.input == StreamKind::kTerminal || options.output == StreamKind::kTerminal) {
    winsize window{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    if (openpty(&master, &slave, nullptr, nullptr, &window) < 0) {
      throw std::runtime_error("openpty failed");
    }
    fds.Keep(master);
    fds.Keep(slave);
  }

  std::vector<int> child_side;
  int input = -1;
  Pipe input_pipe;
  switch (options.input) {
    case StreamKind::kNull: input = fds.Keep(open("/dev/null", O_RDONLY)); break;
    case StreamKind::kPipe:
      input_pipe = OpenPipe(fds);
      input = input_pipe.read_end;
      break;
    case StreamKind::kTerminal: input = slave; break;
  }
  int output = -1;
  int output_reader = -1;
  switch (options.output) {
    case StreamKind::kNull: output = fds.Keep(open("/dev/null", O_WRONLY)); break;
    case StreamKind::kPipe: {
      Pipe pipe = OpenPipe(fds);
      output = pipe.write_end;
      output_reader = pipe.read_end;
      break;
    }
    case StreamKind::kTerminal:
      output = slave;
      output_reader = master;
      break;
  }
  Pipe error_pipe = OpenPipe(fds);

  LaunchSpec launch{.program = options.program,
                    .arguments = options.arguments,
                    .working_directory = options.working_directory,
                    .environment = options.environment,
                    .file_size_limit = options.file_size_limit,
                    .user = options.user};
  pid_t pid = LaunchChild(launch, ChildStreams{.input = input,
                                               .output = output,
                                               .error = error_pipe.write_end,
                                               .controlling_terminal = slave});
  // Keep only the test's ends, so that end of file arrives when the child
  // closes its own.
  if (options.input != StreamKind::kTerminal) fds.Close(input);
  if (input_pipe.write_end >= 0) fds.Close(input_pipe.write_end);
  // A terminal stream is the slave itself, closed once below; closing it here too would close the
  // same number twice.
  if (options.output != StreamKind::kTerminal) fds.Close(output);
  fds.Close(error_pipe.write_end);
  if (slave >= 0) fds.Close(slave);

  RedirectedRunResult result;
  // One deadline covers both the reading and the reaping: of 10000 ms, streams that end after 9800
  // leave 200 for the exit.
  const auto deadline = Clock::now() + options.timeout;
  std::vector<pollfd> open_streams;
  if (output_reader >= 0) open_streams.push_back(pollfd{output_reader, POLLIN, 0});
  open_streams.push_back(pollfd{error_pipe.read_end, POLLIN, 0});
  for (const auto& stream : open_streams) {
    fcntl(stream.fd, F_SETFL, fcntl(stream.fd, F_GETFL) | O_NONBLOCK);
  }
  bool timed_out = false;
  while (!open_streams.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Stopping here also keeps a negative time from poll, which would take it as no limit.
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    if (poll(open_streams.data(), open_streams.size(), static_cast<int>(left.count())) < 0 &&
        errno != EINTR) {
      throw std::runtime_error("poll failed");
    }
    std::erase_if(open_streams, [&](const pollfd& stream) {
      // Any event counts, not just POLLIN: a closed pipe with no data left may report POLLHUP
      // alone, and Drain must then see its end.
      if (stream.revents == 0) return false;
      std::string& sink = stream.fd == error_pipe.read_end ? result.error : result.output;
      return !Drain(stream.fd, sink);
    });
  }
  std::optional<ExitStatus> status;
  // Closed streams do not prove that the program has ended, so its exit is awaited separately.
  if (!timed_out) status = ReapBefore(pid, deadline);
  if (!status) {
    status = KillAndReap(pid);
    // Recorded as a failure rather than thrown, so that the caller still gets the captured output.
    ADD_FAILURE() << "timed out after " << options.timeout.count() << " ms waiting for "
                  << options.program << " to end\nstandard output: " << result.output
                  << "\nstandard error: " << result.error;
  }
  result.status = *status;
  return result;
}

}  // namespace logsnip::e2e
