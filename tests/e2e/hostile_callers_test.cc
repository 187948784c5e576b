// SPDX-License-Identifier: MIT
// Hostile CALLERS files through the real binary: one that is no ordinary
// file, a link, unreadable, of awkward lengths and holding every byte
// value. For each, the exact screen and the files byte for byte (and
// TearDown checks that nothing that existed was changed and nothing else
// appeared).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace logsnip::e2e {
namespace {

namespace fs = std::filesystem;

using logsnip::testing::Activity;
using logsnip::testing::Call;
using logsnip::testing::Join;
using logsnip::testing::OutputFile;

constexpr std::string_view kCallersNotFound =
    "File CALLERS file not found.  Make sure it is on default drive";
constexpr std::chrono::milliseconds kLongRun{90000};

class HostileCallersTest : public RunTest {
 protected:
  // A short log cut at its first record by the date 12-01-87.
  std::vector<std::string> ShortLog() const {
    return {Call("12-01-87"), Activity(), Call("12-02-87")};
  }

  // The message for a missing CALLERS file, written from row 24 and
  // scrolled up to row 22 by the line ends after it.
  void ExpectCallersNotFound() {
    EXPECT_EQ(session().RowTrimmed(22), kCallersNotFound);
    EXPECT_TRUE(RowsBlank(1, 21) && RowsBlank(23, 25)) << session().ScreenDump();
    EXPECT_EQ(session().Cursor(), (Position{24, 1}));
  }

  // "DATE NOT FOUND" alone at row 10, column 10, after the bell.
  void ExpectDateNotFound() {
    EXPECT_EQ(session().RowTrimmed(10), "         DATE NOT FOUND");
    EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(11, 25)) << session().ScreenDump();
    EXPECT_EQ(session().Cursor(), (Position{12, 1}));
    EXPECT_EQ(session().BellCount(), 1);
  }
};

// What stands under the name "callers" instead of an ordinary file.
struct NotAFileCase {
  const char* what;
  std::function<void(const TempDir&)> make;
};

void PrintTo(const NotAFileCase& c, std::ostream* out) {
  *out << c.what;
}

class CallersNotAFileTest : public HostileCallersTest,
                            public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(CallersNotAFileTest, IsAMissingCallersFileAndIsLeftAsItWas) {
  GetParam().make(dir_);
  ExpectSavedFileNamed("");
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  ExpectCallersNotFound();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CallersNotAFileTest,
    ::testing::Values(NotAFileCase{"Directory",
                                   [](const TempDir& dir) {
                                     fs::create_directory(dir.PathOf("callers"));
                                     dir.WriteFile("callers/inside", "not a log");
                                   }},
                      NotAFileCase{"DanglingLink",
                                   [](const TempDir& dir) {
                                     fs::create_symlink("nowhere.log", dir.PathOf("callers"));
                                   }},
                      NotAFileCase{"LinkToItself",
                                   [](const TempDir& dir) {
                                     fs::create_symlink("callers", dir.PathOf("callers"));
                                   }},
                      NotAFileCase{"Fifo",
                                   [](const TempDir& dir) {
                                     ASSERT_EQ(mkfifo(dir.PathOf("callers").c_str(), 0644), 0);
                                   }}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(HostileCallersTest, ADirectoryNamedCallersIsPassedOverForTheFileInCapitals) {
  const std::vector<std::string> log = ShortLog();
  fs::create_directory(dir_.PathOf("callers"));
  WriteLog(log, "CALLERS");
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  ExpectSplitScreen(1, 1, 2);
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
}

TEST_F(HostileCallersTest, ACallersLinkToAFileElsewhereIsFollowedAndOnlyRead) {
  const std::vector<std::string> log = ShortLog();
  TempDir elsewhere;
  const Bytes bytes = Join(log);
  elsewhere.WriteFile("real.log", std::string(bytes.begin(), bytes.end()));
  fs::create_symlink(elsewhere.PathOf("real.log"), dir_.PathOf("callers"));
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  ExpectSplitScreen(1, 1, 2);
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
  EXPECT_EQ(BytesOf(elsewhere.ReadFile("real.log")), bytes);
  EXPECT_EQ(elsewhere.FileNames(), std::vector<std::string>{"real.log"});
}

TEST_F(HostileCallersTest, AnUnreadableCallersFileIsReportedAtLine200) {
  const std::vector<std::string> log = ShortLog();
  WriteLog(log);
  fs::permissions(dir_.PathOf("callers"), fs::perms::none);
  const std::optional<RunOptions> options = Unprivileged();
  if (!options) GTEST_SKIP() << "running as root and there is no user nobody";
  ExpectSavedFileNamed("");
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", "", *options));
  ExpectCleanExit();
  // A refused permission is the write protection of the disk's numbers.
  ExpectReportScreen(70, 200);
}

// A CALLERS file of `length` bytes cycling through every byte value (byte
// i holds i mod 256), with a call of the final date laid over its start.
struct LengthCase {
  const char* what;
  std::size_t length;
  std::size_t call_bytes;  // how much of the call stands at the start (0: none)
};

void PrintTo(const LengthCase& c, std::ostream* out) {
  *out << c.what;
}

Bytes CyclingBytes(const LengthCase& c) {
  Bytes bytes(c.length);
  for (std::size_t i = 0; i < c.length; ++i) bytes[i] = static_cast<std::uint8_t>(i % 256);
  const std::string call = Call("12-01-87");
  std::copy(call.begin(), call.begin() + static_cast<std::ptrdiff_t>(c.call_bytes), bytes.begin());
  return bytes;
}

class CallersLengthTest : public HostileCallersTest,
                          public ::testing::WithParamInterface<LengthCase> {};

// Records are whole: a partial last record counts as one, its missing
// bytes zero; more than 32767 records overflow at the first read.
TEST_P(CallersLengthTest, IsSearchedAndSplitByWholeRecordsWithEveryByteKept) {
  const LengthCase& c = GetParam();
  const Bytes bytes = CyclingBytes(c);
  WriteLogBytes(bytes);
  const std::size_t records = (c.length + 63) / 64;
  if (c.call_bytes == 0 || records > 32767) ExpectSavedFileNamed("");
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", "", {.timeout = kLongRun}));
  ExpectCleanExit();
  if (records > 32767) {
    ExpectReportScreen(6, 230);
    EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
    return;
  }
  if (c.call_bytes == 0) {
    ExpectDateNotFound();
    EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
    return;
  }
  // The call is record 1, the cut; the records after it, the partial last
  // one filled up with zeros, go to callers.new in whole blocks.
  Bytes first(bytes.begin(),
              bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(64, c.length)));
  first.resize(128, 0);
  Bytes rest = c.length > 64 ? Bytes(bytes.begin() + 64, bytes.end()) : Bytes{};
  rest.resize((rest.size() + 127) / 128 * 128, 0);
  ExpectSplitScreen(1, 1, static_cast<int>(records) - 1);
  EXPECT_TRUE(FileBytes("saved.log") == first) << "saved.log differs";
  EXPECT_TRUE(FileBytes("callers.new") == rest) << "callers.new differs";
}

INSTANTIATE_TEST_SUITE_P(Lengths, CallersLengthTest,
                         ::testing::Values(LengthCase{"OneByte", 1, 0},
                                           LengthCase{"SixtyThreeBytesHoldingTheDate", 63, 63},
                                           LengthCase{"OneRecordOfBytes0To63", 64, 0},
                                           LengthCase{"SixtyFiveBytes", 65, 64},
                                           LengthCase{"EveryByteValueAfterACall", 320, 64},
                                           LengthCase{"32767Records", 2'097'088, 64},
                                           LengthCase{"32767RecordsAndOneByte", 2'097'089, 64}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace logsnip::e2e
