// SPDX-License-Identifier: MIT
// Whole runs of logsnip in a pseudo-terminal over real files: a fresh
// directory holding a CALLERS file, helpers that answer the instruction
// screen, the final date and the saved file name, and checks that hold
// after every run.
#ifndef LOGSNIP_TESTS_E2E_RUN_FIXTURE_H_
#define LOGSNIP_TESTS_E2E_RUN_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/callers_log.h"
#include "support/pty_session.h"
#include "temp_dir.h"

namespace logsnip::e2e {

using logsnip::testing::Bytes;

// The program's texts that the runs look for.
inline constexpr std::string_view kInstructionLine3 = "then press any key to continue . . .";
inline constexpr std::string_view kDateExplanation =
    "The date that is entered is the new final date of the saved CALLERS file.";
inline constexpr std::string_view kDatePrompt = "Enter the final date for the saved CALLERS file: ";
inline constexpr std::string_view kNamePrompt = "Enter name of the saved CALLERS file: ";
inline constexpr std::string_view kSearchHeading = "Searching for date. Reading record number";
inline constexpr std::string_view kSavedHeading = "Writing saved CALLERS file. Record number";
inline constexpr std::string_view kNewHeading = "Writing new CALLERS file. Record number";
inline constexpr std::string_view kNewCallersName = "callers.new";

// The bytes a terminal sends for the keys of the line entry.
inline constexpr std::string_view kEnterKey = "\r";
inline constexpr std::string_view kCtrlCKey = "\x03";
inline constexpr std::string_view kEscKey = "\x1b";
inline constexpr std::string_view kLeftKey = "\x1b[D";
inline constexpr std::string_view kRightKey = "\x1b[C";
inline constexpr std::string_view kEndKey = "\x1b[F";
inline constexpr std::string_view kEndKeyVt220 = "\x1b[4~";
inline constexpr std::string_view kCtrlEndKey = "\x1b[1;5F";
inline constexpr std::string_view kInsKey = "\x1b[2~";
inline constexpr std::string_view kDelKey = "\x1b[3~";
inline constexpr std::string_view kHomeKey = "\x1b[H";
inline constexpr std::string_view kBackspaceKey = "\x7f";  // the pty's erase character
inline constexpr std::string_view kTabKey = "\t";

// `key` typed `count` times.
std::string Repeat(std::string_view key, int count);

// The bytes of a string, and the string of bytes.
Bytes BytesOf(std::string_view text);

// The expected trimmed text of a progress row: the heading from column 10
// and the number text right after it.
std::string ProgressRow(std::string_view heading, int number);

// The catch-all report row: "Error number = E   Line number = L".
std::string ReportRow(int error_number, int line_number);

// How a run is started, on top of the directory and LOGSNIP_PAUSE_MS=0.
struct RunOptions {
  std::vector<std::pair<std::string, std::string>> environment{};
  std::optional<rlim_t> file_size_limit{};
  std::optional<std::pair<uid_t, gid_t>> user{};
  std::chrono::milliseconds timeout{10000};
  std::string program{};  // empty: the logsnip of this build
  // The size of the terminal's window.
  int rows = 25;
  int columns = 80;
};

// A temp directory for one run of logsnip. TearDown checks, after every
// run: every entry that existed before the run is unchanged (the CALLERS
// file byte for byte and with its permissions), the only new entries are
// the saved file and "callers.new", the program has ended and left the
// terminal's settings as they were, with the cursor visible (unless the
// test closed the terminal).
class RunTest : public ::testing::Test {
 protected:
  // Writes the CALLERS file (under `name`) with `records` one after another,
  // or with `bytes`. Throws std::runtime_error when it cannot be written.
  void WriteLog(const std::vector<std::string>& records, std::string_view name = "callers");
  void WriteLogBytes(const Bytes& bytes, std::string_view name = "callers");

  // The name the saved file is expected to get in the directory; only it
  // and "callers.new" may appear. "saved.log" unless a test changes it; an
  // empty name lets no saved file appear in the directory.
  void ExpectSavedFileNamed(std::string_view name) { saved_name_ = name; }

  // Notes every entry of the directory, then starts logsnip in it with no
  // pause. Throws std::runtime_error when the program cannot be started.
  PtySession& Start(RunOptions options = {});

  // Waits for the instruction screen, types a key and waits for the date
  // prompt at row 15 with an empty field. False (the test has failed) when
  // a screen does not come.
  bool ReachDatePrompt();
  // Types `date` and Enter at the date prompt.
  void TypeDate(std::string_view date);
  // Waits for the name prompt at row 17 with an empty field, then types
  // `name`, Enter and `typed_ahead` in one go. False when it does not come.
  bool AnswerName(std::string_view name, std::string_view typed_ahead = "");
  // Reaches the date prompt, answers it with `date`, types `name` at the
  // name prompt without its Enter and waits until it shows at row 17, so
  // that the test can take hold of the program before the Enter. False
  // when a screen does not come.
  bool TypeNameWithoutEnter(std::string_view date, std::string_view name = "saved.log");
  // Start, a key, the date and the name.
  bool StartAndAnswer(std::string_view date, std::string_view name = "saved.log",
                      std::string_view typed_ahead = "", RunOptions options = {});
  // Waits for the end of the run and expects exit status 0.
  void ExpectCleanExit();
  // Expects the catch-all report alone on the cleared screen: "Error number
  // = E   Line number = L" at row 3, the cursor at row 5, column 1.
  void ExpectReportScreen(int error_number, int line_number);
  // Expects the screen of a split cut at record `cut` whose copies showed
  // `saved_number` and `new_number` last (0: the new file's heading alone),
  // with the cursor on the row below the last line end.
  void ExpectSplitScreen(int cut, int saved_number, int new_number);
  // The screen of a break at the name prompt after `typed` was typed:
  // the prompt and the typed text on row 17, "*Break*" on row 18, nothing
  // below, the cursor at row 19; and no file but the CALLERS file.
  void ExpectBreakAtNamePrompt(std::string_view typed);

  // Whether the date prompt waits at row 15 with an empty field.
  bool DatePromptWaiting() const;
  // Whether the name prompt waits at row 17 with an empty field.
  bool NamePromptWaiting() const;
  // Whether rows `first` to `last` are blank.
  bool RowsBlank(int first, int last) const;

  // The bytes of `name` in the directory; a test failure and no bytes when
  // it cannot be read.
  Bytes FileBytes(std::string_view name) const;
  // The names of the directory's entries, sorted.
  std::vector<std::string> Files() const { return dir_.FileNames(); }

  void TearDown() override;

  // Options that make permissions bind the program: when the tests run as
  // the super-user, the program runs as "nobody", from a copy of the binary
  // in a folder that user can reach (the build folder may be private), and
  // the test's directory is opened to it; otherwise `options` as they are.
  // nullopt when the tests run as root and there is no user "nobody".
  std::optional<RunOptions> Unprivileged(RunOptions options = {});

  PtySession& session() { return *session_; }
  const PtySession& session() const { return *session_; }

  TempDir dir_;
  std::unique_ptr<PtySession> session_;
  std::optional<TempDir> program_dir_;  // holds the copy made by Unprivileged

 private:
  // A description of every entry of the directory: the kind, permissions
  // and content of files, the target of links, the names in directories.
  std::map<std::string, std::string> Snapshot() const;

  std::string saved_name_ = "saved.log";
  std::map<std::string, std::string> before_;
};

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_RUN_FIXTURE_H_
