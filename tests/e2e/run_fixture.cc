// SPDX-License-Identifier: MIT
#include "run_fixture.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "support/exit_status.h"
#include "support/terminal_settings.h"

namespace logsnip::e2e {

namespace fs = std::filesystem;

// Repeat(kLeftKey, 2) gives the six bytes of two whole escape sequences. A count of zero or less
// gives an empty string.
std::string Repeat(std::string_view key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}

Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Nine blanks put the heading at column 10, and the number follows after one blank: for
// kSavedHeading and 300 the row ends in "Record number 300". It is compared with RowTrimmed, so no
// blanks are added at the end.
std::string ProgressRow(std::string_view heading, int number) {
  return std::string(9, ' ') + std::string(heading) + " " + std::to_string(number);
}

std::string ReportRow(int error_number, int line_number) {
  return "Error number = " + std::to_string(error_number) +
         "   Line number = " + std::to_string(line_number);
}

void RunTest::WriteLog(const std::vector<std::string>& records, std::string_view name) {
  WriteLogBytes(logsnip::testing::Join(records), name);
}

void RunTest::WriteLogBytes(const Bytes& bytes, std::string_view name) {
  // Built from the iterators, not from a C string, so zero bytes in the records reach the file.
  dir_.WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

// The directory is noted before the program starts, and TearDown compares against that. Files a
// test prepares must therefore be written before this call, or they count as made by the run. The
// returned reference is good until the session is replaced by another Start or reset by TearDown.
PtySession& RunTest::Start(RunOptions options) {
  before_ = Snapshot();
  std::vector<std::pair<std::string, std::string>> environment = {{"LOGSNIP_PAUSE_MS", "0"}};
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  session_ = std::make_unique<PtySession>(
      PtyOptions{.program = options.program.empty() ? LogsnipBinary() : options.program,
                 .working_directory = dir_.Path(),
                 .environment = std::move(environment),
                 .file_size_limit = options.file_size_limit,
                 .user = options.user,
                 .columns = options.columns,
                 .rows = options.rows,
                 .timeout = options.timeout});
  return *session_;
}

// The super-user passes permission checks that would stop an ordinary user, so a test of a refused
// file would prove nothing as root. The result must be handed to Start to have an effect.
std::optional<RunOptions> RunTest::Unprivileged(RunOptions options) {
  if (geteuid() != 0) return options;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  // The copy gets a directory of its own, since in `dir_` it would show up in the snapshots. The
  // member keeps it alive after this method returns.
  program_dir_.emplace();
  const fs::path program = program_dir_->PathOf("logsnip");
  fs::copy_file(LogsnipBinary(), program);
  fs::permissions(program_dir_->Path(), fs::perms(0755));
  fs::permissions(program, fs::perms(0755));
  // 0755 lets other users list and enter the directory, while write permission stays with its
  // owner.
  fs::permissions(dir_.Path(), fs::perms(0755));
  options.program = program.string();
  options.user = std::make_pair(nobody->pw_uid, nobody->pw_gid);
  return options;
}

// Looks at the screen as it stands, without waiting, so the program must have finished drawing
// before the call.
void RunTest::ExpectReportScreen(int error_number, int line_number) {
  EXPECT_TRUE(RowsBlank(1, 2)) << session().ScreenDump();
  EXPECT_EQ(session().RowTrimmed(3), ReportRow(error_number, line_number));
  EXPECT_TRUE(RowsBlank(4, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{5, 1}));
}

void RunTest::ExpectBreakAtNamePrompt(std::string_view typed) {
  EXPECT_EQ(session().RowTrimmed(17), std::string(kNamePrompt) + std::string(typed));
  EXPECT_EQ(session().RowTrimmed(18), "*Break*");
  EXPECT_TRUE(RowsBlank(19, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{19, 1}));
  // The log must have been written under its default name: with another name this comparison
  // fails.
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

// The three progress rows are 10, 12 and 14, and each other row must be blank. A log of 600
// records cut at 300 gives 300 on all three rows and the cursor on row 15; with no new records row
// 14 has no number and the cursor is on row 16.
void RunTest::ExpectSplitScreen(int cut, int saved_number, int new_number) {
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(11, 11) && RowsBlank(13, 13) && RowsBlank(15, 25))
      << session().ScreenDump();
  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, cut));
  EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, saved_number));
  EXPECT_EQ(session().RowTrimmed(14), new_number == 0
                                          ? std::string(9, ' ') + std::string(kNewHeading)
                                          : ProgressRow(kNewHeading, new_number));
  // A heading alone was shown with its line end; the program end adds one.
  EXPECT_EQ(session().Cursor(), (Position{new_number == 0 ? 16 : 15, 1}));
}

// Pads the prompt with blanks to 79 columns, so one typed character in the field makes this false.
// The prompt is 49 characters long, which leaves 30 blanks and puts the cursor at column 50.
bool RunTest::DatePromptWaiting() const {
  const std::string field_row =
      std::string(kDatePrompt) + std::string(79 - kDatePrompt.size(), ' ');
  return session().Text(15, 1, 79) == field_row && session().Cursor() == Position{15, 50} &&
         session().CursorVisible();
}

// Works as DatePromptWaiting does: 38 characters of prompt, 41 blanks, and the cursor at column
// 39.
bool RunTest::NamePromptWaiting() const {
  const std::string field_row =
      std::string(kNamePrompt) + std::string(79 - kNamePrompt.size(), ' ');
  return session().Text(17, 1, 79) == field_row && session().Cursor() == Position{17, 39} &&
         session().CursorVisible();
}

// Both ends are included and rows count from 1. A range with `first` past `last` is blank.
bool RunTest::RowsBlank(int first, int last) const {
  for (int row = first; row <= last; ++row) {
    if (session().NonBlankExtent(row)) return false;
  }
  return true;
}

// The key is typed only once the instruction line shows, so that it answers that screen. The wait
// then asks for the explanation and the prompt together, as the screen may be seen half drawn.
bool RunTest::ReachDatePrompt() {
  if (!session().WaitForText(3, 1, kInstructionLine3)) return false;
  session().Type("x");
  return session().WaitFor(
      [&] { return session().TextAt(10, 1, kDateExplanation) && DatePromptWaiting(); },
      "the date explanation at row 10 and the date prompt waiting at row 15, column 50");
}

// Does not wait for the prompt: callers first use ReachDatePrompt, or know that the field is
// empty.
void RunTest::TypeDate(std::string_view date) {
  session().Type(std::string(date) + std::string(kEnterKey));
}

bool RunTest::AnswerName(std::string_view name, std::string_view typed_ahead) {
  if (!session().WaitFor([&] { return NamePromptWaiting(); },
                         "the name prompt waiting at row 17, column 39")) {
    return false;
  }
  // A single Type call leaves no wait between Enter and the keys typed ahead, which are meant to
  // arrive before the program asks for them.
  session().Type(std::string(name) + std::string(kEnterKey) + std::string(typed_ahead));
  return true;
}

bool RunTest::TypeNameWithoutEnter(std::string_view date, std::string_view name) {
  if (!ReachDatePrompt()) return false;
  TypeDate(date);
  if (!session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt")) return false;
  session().Type(name);
  // Seeing the name on the screen shows that the program has taken these keys, so a tracer
  // attached next does not meet them. The row is compared trimmed, so a name ending in a blank
  // would not match.
  return session().WaitFor(
      [&] { return session().RowTrimmed(17) == std::string(kNamePrompt) + std::string(name); },
      "the name typed at row 17");
}

// Returns as soon as the name is typed, with the split perhaps still running; ExpectCleanExit then
// waits for its end.
bool RunTest::StartAndAnswer(std::string_view date, std::string_view name,
                             std::string_view typed_ahead, RunOptions options) {
  Start(std::move(options));
  if (!ReachDatePrompt()) return false;
  TypeDate(date);
  return AnswerName(name, typed_ahead);
}

void RunTest::ExpectCleanExit() {
  EXPECT_EQ(session().WaitForExit(), ExitStatus::Exited(0));
}

// An unreadable file is recorded as a failure here, so the empty result cannot pass for an empty
// file even where a test expects no bytes. Catching the exception lets the remaining checks run.
Bytes RunTest::FileBytes(std::string_view name) const {
  try {
    return BytesOf(dir_.ReadFile(name));
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

// Descriptions are keyed by name, so two snapshots compare regardless of the order in which
// entries are listed. Times are not part of them: a file rewritten with the same bytes and
// permissions counts as unchanged.
std::map<std::string, std::string> RunTest::Snapshot() const {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path())) {
    const std::string name = entry.path().filename().string();
    // Does not follow links, so a link is described by its target's path, even if nothing is
    // there.
    const fs::file_status status = fs::symlink_status(entry.path());
    std::ostringstream description;
    if (fs::is_symlink(status)) {
      description << "link to " << fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      description << "directory of";
      std::vector<std::string> names;
      for (const fs::directory_entry& inner : fs::directory_iterator(entry.path())) {
        names.push_back(inner.path().filename().string());
      }
      // Directory iteration has no fixed order; unsorted names could make an untouched directory
      // look changed.
      std::sort(names.begin(), names.end());
      for (const std::string& inner : names) description << ' ' << inner;
    } else if (!fs::is_regular_file(status)) {
      // A pipe or the like: opening it to read could block.
      description << "special " << static_cast<int>(status.type()) << ' ' << std::oct
                  << static_cast<unsigned>(status.permissions());
    } else {
      // Permissions come in octal before the content, as in "file 644 ", so a change of mode alone
      // is noticed too.
      description << "file " << std::oct << static_cast<unsigned>(status.permissions()) << ' ';
      try {
        description << dir_.ReadFile(name);
      } catch (const std::runtime_error&) {
        // Unreadable to the test too (when it does not run as root): its
        // kind and permissions are what can be compared.
        description << "(unreadable)";
      }
    }
    entries[name] = description.str();
  }
  return entries;
}

void RunTest::TearDown() {
  // Without a session no run took place, as when a test skips itself before Start, and there is
  // nothing to compare.
  if (session_ == nullptr) return;
  if (session_->Status() && session_->TerminalClosed()) {
    // The terminal is gone: there are no settings left to restore.
  } else if (session_->Status()) {
    EXPECT_EQ(TermiosDifference(session_->TermiosBefore(), session_->TermiosNow()), "")
        << "the terminal's settings after the run";
    EXPECT_TRUE(session_->CursorVisible()) << "the cursor is shown at the end";
  } else if (!HasFailure()) {
    ADD_FAILURE() << "the test ended before the program";
  }
  // From here on session() must not be used, since it dereferences this pointer.
  session_.reset();

  const std::map<std::string, std::string> after = Snapshot();
  for (const auto& [name, description] : before_) {
    auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " is gone after the run";
    } else {
      // Compared inside EXPECT_TRUE, so a failure names the entry without printing two whole
      // files.
      EXPECT_TRUE(found->second == description) << name << " was changed by the run";
    }
  }
  for (const auto& [name, description] : after) {
    // Only names absent before the run are judged here. A file that already had the saved name
    // falls under the loop above and must be unchanged.
    if (before_.count(name) == 0) {
      EXPECT_TRUE(name == saved_name_ || name == kNewCallersName)
          << "the run made an unexpected entry " << name;
    }
  }
}

}  // namespace logsnip::e2e
