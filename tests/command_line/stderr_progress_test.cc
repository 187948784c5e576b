// SPDX-License-Identifier: MIT
// The progress line of the command-line form: nothing when standard error
// is no terminal, at most ten updates a second when it is, cleared at the
// end, and a signal that has arrived stops the job.
#include "command_line/stderr_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "errors/error_number.h"

namespace logsnip {
namespace {

// A stream in memory and what was written to it.
class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&data_, &size_)) {}
  ~MemoryStream() {
    std::fclose(stream_);
    std::free(data_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* get() { return stream_; }
  std::string Text() {
    std::fflush(stream_);
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

TEST(StderrProgressTest, ShowsNothingWhenNotATerminal) {
  MemoryStream stream;
  {
    StderrProgress progress(stream.get(), false, "saved.log", [] { return 0; });
    for (int i = 1; i <= 1000; ++i) progress.SearchRead(i);
    progress.CopyRead(Copy::kSaved, 1);
  }
  EXPECT_EQ(stream.Text(), "");
}

TEST(StderrProgressTest, UpdatesAtMostTenTimesASecondAndClearsItsLine) {
  MemoryStream stream;
  const auto start = std::chrono::steady_clock::now();
  {
    StderrProgress progress(stream.get(), true, "saved.log", [] { return 0; });
    for (int i = 32767; i >= 1; --i) progress.SearchRead(i);
    for (int i = 1; i <= 32767; ++i) progress.CopyRead(Copy::kSaved, i);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string text = stream.Text();
    const auto updates = std::count(text.begin(), text.end(), '\r');
    EXPECT_GE(updates, 1);
    EXPECT_LE(updates, 1 + elapsed / std::chrono::milliseconds(100)) << text;
    EXPECT_TRUE(text.starts_with("\rlogsnip: searching: record 32767")) << text;
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    progress.CopyRead(Copy::kNewCallers, 7);
    EXPECT_TRUE(stream.Text().ends_with("\rlogsnip: writing callers.new: record 7"))
        << stream.Text();
  }
  const std::string text = stream.Text();
  // The longest line shown is blanked out.
  const std::size_t longest = std::string("logsnip: writing callers.new: record 7").size();
  EXPECT_TRUE(text.ends_with("\r" + std::string(longest, ' ') + "\r")) << text;
}

TEST(StderrProgressTest, ASignalThatArrivedStopsTheJobAndStaysSeen) {
  MemoryStream stream;
  int signal_number = 0;
  StderrProgress progress(stream.get(), false, "saved.log", [&] { return signal_number; });
  EXPECT_FALSE(progress.StopRequested());
  EXPECT_FALSE(progress.CheckSignals());
  signal_number = SIGTERM;
  EXPECT_TRUE(progress.StopRequested());
  // Once seen, the first signal is what every later look gives.
  signal_number = 0;
  const JobFailure stop = progress.CheckSignals();
  EXPECT_TRUE(stop.stopped());
  EXPECT_EQ(stop.signal_number, SIGTERM);
  EXPECT_EQ(stop.number, ErrorNumber::kNone);
  signal_number = SIGHUP;
  EXPECT_EQ(progress.CheckSignals().signal_number, SIGTERM);
}

}  // namespace
}  // namespace logsnip
