// SPDX-License-Identifier: MIT
// What the terminal is sent: the bytes of a run's first frame (the banner)
// for xterm, and the frames that a pasted date of 8 characters costs in the
// line entry on a real pseudo-terminal.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "interactive/line_entry.h"
#include "interactive/main_sequence.h"
#include "log/drives.h"
#include "support/mem_disk.h"
#include "support/null_terminal.h"
#include "terminal/posix_terminal.h"
#include "terminal/renderer.h"
#include "terminal/terminfo.h"

namespace logsnip {
namespace {

// The screen of a run's first frame: the banner. The terminal has no key,
// so the first wait for one ends the run.
Screen FirstScreen() {
  NullTerminal terminal;
  std::optional<Screen> first;
  terminal.WatchFrames([&](const Screen& screen) {
    if (!first) first = screen;
  });
  Console console(terminal);
  MemDisk disk;
  Drives drives(disk, {});
  try {
    MainSequence(console, drives, std::chrono::milliseconds(0)).Run();
  } catch (const NoKeyLeft&) {
  }
  return first.value_or(Screen());
}

void FirstFrameForXterm(benchmark::State& state) {
  const Screen first = FirstScreen();
  const ControlSequences sequences = ReadControlSequences("xterm-256color");
  std::size_t bytes = 0;
  for (auto _ : state) {
    Renderer renderer(sequences);
    const std::string frame = renderer.Frame(first);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["first_frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(FirstFrameForXterm);

// "12-31-87" and Enter arrive in one burst while the line entry waits:
// the frames drawn from then until the entry has returned and the screen
// is shown.
void PastedDateInTheLineEntry(benchmark::State& state) {
  int controller = -1;
  int device = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&controller, &device, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  termios raw{};
  tcgetattr(device, &raw);
  cfmakeraw(&raw);
  tcsetattr(device, TCSANOW, &raw);
  std::atomic<long> frames{0};
  std::thread drain([&] {
    char buffer[4096];
    const std::string_view hide_cursor = "\x1b[?25l";  // a frame with cells starts with it
    for (ssize_t n; (n = read(controller, buffer, sizeof buffer)) > 0;) {
      for (std::string_view rest(buffer, static_cast<std::size_t>(n));;) {
        const std::size_t at = rest.find(hide_cursor);
        if (at == std::string_view::npos) break;
        ++frames;
        rest.remove_prefix(at + hide_cursor.size());
      }
    }
  });
  long paste_frames = 0;
  {
    PosixTerminal terminal(127, device, device,
                           {.sequences = ReadControlSequences("xterm-256color")});
    for (auto _ : state) {
      Console console(terminal);
      console.Present();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the drain catch up
      const long before = frames;
      // Typed while the entry waits, after its prompt was drawn.
      std::thread paste([controller] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        constexpr std::string_view kPaste = "12-31-87\r";
        benchmark::DoNotOptimize(write(controller, kPaste.data(), kPaste.size()));
      });
      benchmark::DoNotOptimize(LineEntry(console, "Date: "));
      paste.join();
      console.Present();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Frames with cells drawn while the cursor was shown: the paste's.
      paste_frames = frames - before;
    }
  }
  close(device);
  drain.join();
  close(controller);
  state.counters["frames_per_paste"] = static_cast<double>(paste_frames);
}
BENCHMARK(PastedDateInTheLineEntry)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace logsnip
