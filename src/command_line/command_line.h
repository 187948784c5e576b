// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_COMMAND_LINE_H_
#define LOGSNIP_COMMAND_LINE_COMMAND_LINE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "log/date_check.h"
#include "log/name_field.h"
#include "log/on_or_before.h"

namespace logsnip {

// The exit statuses of the command-line form; a signal N ends it with
// 128 + N.
enum class ExitStatus : int {
  kDone = 0,
  kDateNotFound = 1,       // no cut record; nothing created
  kUsage = 2,              // unknown or missing option, a refused date, a bad name
  kExists = 3,             // an output exists, or the saved name is the new file's
  kNoCallers = 4,          // no CALLERS file
  kFailure = 5,            // any other failure; nothing was left or changed
  kReplacedButFailed = 6,  // callers was replaced, then a later step failed
  kLocked = 7,             // another run held the folder's lock past --wait
};

// The exit status as a whole number.
constexpr int ToInt(ExitStatus status) {
  return static_cast<int>(status);
}

// What the options ask for the split.
struct UnattendedOptions {
  std::string date;               // as given: the final date, or the last day
  bool on_or_before = false;      // cut at the last record on or before `date`
  std::string saved;              // the saved CALLERS file's name as given
  bool dry_run = false;           // decide and report, create nothing
  bool replace = false;           // then put callers.new in place of callers
  std::string directory;          // work there; empty: the current directory
  std::chrono::seconds wait{10};  // for --replace: how long to wait for
                                  // other processes to close callers
  bool quiet = false;             // nothing on standard output
  // The checked values of `date` and `saved` (CheckSplit), which the job
  // takes as they are.
  std::optional<FinalDate> final_date;  // --date: the date check's final date
  CalendarDate last_day;                // the day that `date` is
  NameField saved_field;                // the saved name's name field
};

// Gives `options` the date `date` (of --on-or-before with `on_or_before`)
// and the saved name `saved` (UTF-8), as given and checked: the date check,
// a day of the calendar with a two-digit year, and the name rules on the
// name in the code page of names. False, leaving `options` as they were,
// when a check fails (ParseCommandLine says why). Does not fail otherwise.
bool CheckSplit(std::string_view date, bool on_or_before, std::string_view saved,
                UnattendedOptions* options);

// What the command line asks for.
struct CommandLine {
  enum class Action : std::uint8_t {
    kRun,      // the split of `options`
    kList,     // the listing of the log's dates, in `options.directory`
    kHelp,     // the usage on standard output
    kVersion,  // the version and licence lines
    kUsage,    // bad usage: `error` says why
  };
  Action action = Action::kRun;
  UnattendedOptions options;
  std::string error;  // "<what>: <message>" for kUsage
};

// Reads the arguments after the program name, GNU style (getopt_long):
// long options may be shortened to any start that names one alone, a value
// follows as "--date=V" or "--date V" ("-C DIR", "-CDIR"), and "--" ends
// the options. A value of an argument of its own that starts with "-" is
// taken as the next option, so the option before it lacks its value.
// --help (-h) and --version (-V) win wherever they stand before "--";
// otherwise the first bad usage in order is the one reported; exactly one
// of --date and --on-or-before and one --saved are needed, the date must
// pass the date check and, unlike a typed date, be a day of the calendar
// (a two-digit year, a day that the month has), an --on-or-before date
// must not be after the day that `today` gives (the local date of the
// run; asked only for an --on-or-before date that passed), and the saved
// name must pass the name rules; --quiet (-q) with
// --dry-run (-n), whose report is its output, is bad usage, and --list
// takes -C alone: any option of the split with it is bad usage. Does not
// fail: bad usage
// comes back as kUsage. Uses getopt's state, so one thread at a time.
// The saved name is given in the user's locale: `from_locale` turns it
// into UTF-8 (none: it is UTF-8 already), the text that the options hand
// on; it must then fit the code page of names, and the name rules must
// leave it as it is (not cut to 8 + 3 positions), or it is refused, saying
// what it would have become.
CommandLine ParseCommandLine(
    std::span<const std::string_view> arguments, const std::function<CalendarDate()>& today,
    const std::function<std::string(std::string_view)>& from_locale = nullptr);

// The GNU-style usage that --help prints, ending in a line end.
std::string UsageText();
// "logsnip <version>" and a short licence line, each ending in a line end.
std::string VersionText();

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_COMMAND_LINE_H_
