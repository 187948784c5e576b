// SPDX-License-Identifier: MIT
#include "command_line/command_line.h"

#include <getopt.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/job_report.h"
#include "command_line/name_text.h"
#include "errors/error_number.h"
#include "log/date_check.h"
#include "log/name_field.h"
#include "log/on_or_before.h"
#include "version.h"

namespace logsnip {
namespace {

// What getopt_long returns for each option: the letter of a short option,
// a code above every character for a long option alone.
constexpr int kDirectoryOption = 'C';
constexpr int kHelpOption = 'h';
constexpr int kVersionOption = 'V';
constexpr int kDryRunOption = 'n';
constexpr int kQuietOption = 'q';
constexpr int kDateOption = 256;
constexpr int kOnOrBeforeOption = 257;
constexpr int kSavedOption = 258;
constexpr int kReplaceOption = 260;
constexpr int kWaitOption = 261;
constexpr int kListOption = 262;
// The longest --wait: a day.
constexpr long kMostWaitSeconds = 86400;
// What getopt_long returns for an operand (the leading "-" of the short
// options: operands come back in order, as the argument of option 1).
constexpr int kOperand = 1;

// In order; a leading ':' makes a missing value come back as ':'.
constexpr const char* kShortOptions = "-:C:hVnq";
constexpr std::array<option, 11> kLongOptions{{
    {"date", required_argument, nullptr, kDateOption},
    {"on-or-before", required_argument, nullptr, kOnOrBeforeOption},
    {"saved", required_argument, nullptr, kSavedOption},
    {"dry-run", no_argument, nullptr, kDryRunOption},
    {"replace", no_argument, nullptr, kReplaceOption},
    {"wait", required_argument, nullptr, kWaitOption},
    {"list", no_argument, nullptr, kListOption},
    {"quiet", no_argument, nullptr, kQuietOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
}};

// Why --quiet and --dry-run cannot go together.
constexpr std::string_view kQuietDryRun =
    "not with --dry-run: the two ask for opposite things (a dry run's report is its output)";

// The option as the messages name it: "-C", or the long name in full.
std::string OptionName(int code) {
  if (code == kDirectoryOption) return "-C";
  for (const option& long_option : kLongOptions) {
    if (long_option.name != nullptr && long_option.val == code) {
      return std::string("--") + long_option.name;
    }
  }
  return std::string("-") + static_cast<char>(code);
}

// What the value of an option that takes one is.
std::string_view ValueNeeded(int code) {
  switch (code) {
    case kDateOption:
    case kOnOrBeforeOption: return "needs a date MM-DD-YY";
    case kSavedOption: return "needs the name of the saved CALLERS file";
    case kWaitOption: return "needs a number of seconds";
    default: return "needs a folder";
  }
}

// The seconds of a --wait value: digits only, at most kMostWaitSeconds.
std::optional<long> WaitSeconds(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  long seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds > kMostWaitSeconds) return std::nullopt;
  return seconds;
}

// The names of the months, January first.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// A day as the messages write it: "November 30, 2062".
std::string LongDate(const CalendarDate& date) {
  std::string text(kMonthNames.at(static_cast<std::size_t>(date.month - 1)));
  text += ' ';
  text += std::to_string(date.day);
  text += ", ";
  text += std::to_string(date.year);
  return text;
}

// Why a saved name with a "/" is refused: the saved file is named in its
// folder, which -C or a drive letter gives; `directory` is -C's folder.
std::string SlashRefusal(const std::string& saved, const std::string& directory) {
  const std::size_t slash = saved.find_last_of('/');
  std::string folder = saved.substr(0, slash);
  if (folder.empty()) folder = "/";
  const std::string name = saved.substr(slash + 1);
  const std::string log_folder = directory.empty() ? "." : directory;
  std::string text = "a name holds no \"/\": ";
  if (folder == log_folder || (directory.empty() && folder == ".")) {
    return text + "the saved file goes in the log's folder by its name alone, --saved " +
           ShownName(name) + " (error 64)";
  }
  return text + "to save in " + ShownName(folder) + ", set LOGSNIP_DRIVE_A=" + ShownName(folder) +
         " and give --saved A:" + ShownName(name) + " (error 64)";
}

CommandLine Usage(std::string_view what, std::string_view message) {
  CommandLine line;
  line.action = CommandLine::Action::kUsage;
  line.error = ShownName(what);
  line.error += ": ";
  line.error += message;
  return line;
}

// Why getopt_long refused `argument`, a long option ("--name" or
// "--name=value") that it could not take: no option starts so, or more
// than one does.
CommandLine RefusedLongOption(std::string_view argument) {
  std::string_view name = argument.substr(2);
  name = name.substr(0, name.find('='));
  std::string candidates;
  int count = 0;
  for (const option& long_option : kLongOptions) {
    if (long_option.name != nullptr && std::string_view(long_option.name).starts_with(name)) {
      candidates += candidates.empty() ? "--" : ", --";
      candidates += long_option.name;
      ++count;
    }
  }
  if (count > 1) {
    return Usage(std::string(argument.substr(0, name.size() + 2)),
                 "ambiguous option: could be " + candidates);
  }
  return Usage(std::string(argument), "unknown option (see logsnip --help)");
}

// The arguments as getopt_long wants them: writable C strings after a
// program name, ending in a null pointer.
class ArgumentVector {
 public:
  explicit ArgumentVector(std::span<const std::string_view> arguments) {
    strings_.reserve(arguments.size() + 1);
    strings_.emplace_back("logsnip");
    for (std::string_view argument : arguments) strings_.emplace_back(argument);
    for (std::string& text : strings_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(strings_.size()); }
  char** data() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             const std::function<CalendarDate()>& today,
                             const std::function<std::string(std::string_view)>& from_locale) {
  ArgumentVector argv(arguments);
  // The whole scan anew (glibc reads 0 as "start again"), with no message
  // of getopt's own.
  optind = 0;
  opterr = 0;

  CommandLine line;
  UnattendedOptions& options = line.options;
  std::optional<CommandLine::Action> asked;  // the first of --help and --version
  std::optional<CommandLine> refusal;        // the first bad usage
  auto refuse = [&refusal](CommandLine usage) {
    if (!refusal) refusal = std::move(usage);
  };
  bool have_date = false;
  bool have_saved = false;
  bool have_directory = false;
  bool have_wait = false;
  bool have_list = false;
  int split_option = 0;  // the first option of the split, which --list refuses
  for (int code = 0; (code = getopt_long(argv.count(), argv.data(), kShortOptions,
                                         kLongOptions.data(), nullptr)) != -1;) {
    const bool takes_value = code == kDateOption || code == kOnOrBeforeOption ||
                             code == kSavedOption || code == kDirectoryOption ||
                             code == kWaitOption;
    // A value of an argument of its own that starts with "-" is the next
    // option, so the option before it lacks its value ("--date --saved x").
    // Such a value can still be joined: --saved=-x, -C-dir.
    if (takes_value && optarg == argv.data()[optind - 1] && optarg[0] == '-' && optarg[1] != '\0') {
      --optind;
      optopt = code;
      code = ':';
    }
    if (split_option == 0 && ((code >= kDateOption && code <= kWaitOption) ||
                              code == kDryRunOption || code == kQuietOption)) {
      split_option = code;
    }
    switch (code) {
      case kHelpOption:
      case kVersionOption:
        if (!asked) {
          asked = code == kHelpOption ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
        }
        break;
      case kDryRunOption:
      case kQuietOption:
        (code == kDryRunOption ? options.dry_run : options.quiet) = true;
        if (options.dry_run && options.quiet) refuse(Usage("--quiet", kQuietDryRun));
        break;
      case kListOption:
        if (have_list) refuse(Usage("--list", "given twice"));
        have_list = true;
        break;
      case kReplaceOption: options.replace = true; break;
      case kDateOption:
      case kOnOrBeforeOption:
        if (have_date) {
          refuse(code == kDateOption ? Usage("--date", "given twice, or with --on-or-before")
                                     : Usage("--on-or-before", "given twice, or with --date"));
        }
        options.date = optarg;
        options.on_or_before = code == kOnOrBeforeOption;
        have_date = true;
        break;
      case kSavedOption:
        if (have_saved) refuse(Usage("--saved", "given twice"));
        options.saved = optarg;
        have_saved = true;
        break;
      case kDirectoryOption:
        if (optarg[0] == '\0') {
          refuse(Usage("-C", ValueNeeded(kDirectoryOption)));
        } else if (have_directory) {
          refuse(Usage("-C", "given twice"));
        }
        options.directory = optarg;
        have_directory = true;
        break;
      case kWaitOption: {
        if (have_wait) refuse(Usage("--wait", "given twice"));
        have_wait = true;
        if (std::optional<long> seconds = WaitSeconds(optarg)) {
          options.wait = std::chrono::seconds(*seconds);
        } else {
          refuse(Usage("--wait", "\"" + ShownName(optarg) +
                                     "\" is not a whole number of seconds from 0 to " +
                                     std::to_string(kMostWaitSeconds)));
        }
        break;
      }
      case kOperand: refuse(Usage(optarg, "unexpected argument (see logsnip --help)")); break;
      case ':': refuse(Usage(OptionName(optopt), ValueNeeded(optopt))); break;
      default: {
        // '?': an option that is not one, or a value given to an option
        // that takes none.
        const std::string_view argument = argv.data()[optind - 1];
        if (optopt == 0) {
          refuse(RefusedLongOption(argument));
        } else if (optopt == kHelpOption || optopt == kVersionOption || optopt == kDryRunOption ||
                   optopt == kQuietOption || optopt >= kDateOption) {
          refuse(Usage(OptionName(optopt), "takes no value"));
        } else {
          refuse(Usage(std::string("-") + static_cast<char>(optopt),
                       "unknown option (see logsnip --help)"));
        }
        break;
      }
    }
  }
  // What stands after "--".
  if (optind < argv.count()) {
    refuse(Usage(argv.data()[optind], "unexpected argument (see logsnip --help)"));
  }
  if (asked) {
    CommandLine answer;
    answer.action = *asked;
    return answer;
  }
  if (refusal) return *std::move(refusal);
  if (have_list) {
    if (split_option != 0) {
      return Usage(OptionName(split_option), "does not go with --list, which takes only -C DIR");
    }
    line.action = CommandLine::Action::kList;
    return line;
  }
  if (!have_date) return Usage("--date", "missing: give --date or --on-or-before");
  if (!have_saved) return Usage("--saved", "missing: give the name of the saved CALLERS file");
  const std::string date_option = options.on_or_before ? "--on-or-before" : "--date";
  if (!IsValidFinalDate(options.date)) {
    return Usage(date_option, "\"" + ShownName(options.date) + "\" is not a date MM-DD-YY");
  }
  // Unlike a typed date, a given one must be a day of the calendar, so
  // that a date that no log can hold is bad usage, not "not found".
  const std::string quoted_date = "\"" + ShownName(options.date) + "\"";
  const std::optional<CalendarDate> day = FinalDateDay(options.date);
  if (!day) return Usage(date_option, quoted_date + " does not end in a two-digit year");
  if (day->day > DaysInMonth(day->year, day->month)) {
    return Usage(date_option,
                 quoted_date + " is no day: " +
                     std::string(kMonthNames.at(static_cast<std::size_t>(day->month - 1))) + " " +
                     std::to_string(day->year) + " has " +
                     std::to_string(DaysInMonth(day->year, day->month)) + " days");
  }
  // The whole log up to a day still to come is most likely a mistyped
  // year: 11-30-62 for 11-30-26 would take every record.
  if (const std::optional<CalendarDate> now =
          options.on_or_before ? std::optional(today()) : std::nullopt;
      now && !(*day <= *now)) {
    return Usage(date_option, quoted_date + " is " + LongDate(*day) + ", after today (" +
                                  LongDate(*now) +
                                  "): two-digit years 00-68 are 2000-2068; check the year");
  }
  if (from_locale) options.saved = from_locale(options.saved);
  std::string lacking;
  const std::optional<std::string> text = NameInCodePage(options.saved, &lacking);
  if (options.saved.empty()) {
    return Usage("--saved", "needs the name of the saved CALLERS file, not an empty one");
  }
  if (options.saved.find('/') != std::string::npos) {
    return Usage(options.saved, SlashRefusal(options.saved, options.directory));
  }
  if (!text && IsControlCharacter(lacking)) {
    return Usage(options.saved,
                 "a name holds no control characters; see FILE NAMES in logsnip(1) (error 64)");
  }
  if (!text) {
    return Usage(options.saved, lacking.empty() ? "is no text in the locale's character set"
                                                : "\"" + ShownName(lacking) +
                                                      "\" is no character of the code page of "
                                                      "names (see FILE NAMES in logsnip(1))");
  }
  NameField field;
  if (const ErrorNumber refused = ParseNameField(*text, &field); refused != ErrorNumber::kNone) {
    return Usage(options.saved, NameRuleBroken(*text).value_or("the name breaks the name rules") +
                                    "; see FILE NAMES in logsnip(1) (error " +
                                    std::to_string(ToInt(refused)) + ")");
  }
  const std::string made = NameAsMade(*text, field);
  if (made != options.saved) {
    // Only the points and blanks at its end dropped, or the name cut.
    const std::string_view kept =
        std::string_view(options.saved).substr(0, options.saved.find_last_not_of(". ") + 1);
    const char* const rule = kept == made
                                 ? "a name ends in no point or blank"
                                 : "a name has up to 8 characters, then a point and up to 3 more";
    return Usage(options.saved, "would be created as \"" + ShownName(made) + "\": " + rule +
                                    " (see FILE NAMES in logsnip(1))");
  }
  if (!CheckSplit(options.date, options.on_or_before, options.saved, &options)) {
    return Usage(options.saved, "the name breaks the name rules (error 64)");
  }
  return line;
}

bool CheckSplit(std::string_view date, bool on_or_before, std::string_view saved,
                UnattendedOptions* options) {
  std::optional<FinalDate> final_date = CheckFinalDate(date);
  if (!final_date) return false;
  const std::optional<CalendarDate> day = FinalDateDay(date);
  if (!day || day->day > DaysInMonth(day->year, day->month)) return false;
  std::string lacking;
  const std::optional<std::string> text = NameInCodePage(saved, &lacking);
  if (!text) return false;
  NameField field;
  if (ParseNameField(*text, &field) != ErrorNumber::kNone) return false;
  options->date = date;
  options->on_or_before = on_or_before;
  options->final_date = on_or_before ? std::nullopt : std::move(final_date);
  options->last_day = *day;
  options->saved = saved;
  options->saved_field = field;
  return true;
}

std::string UsageText() {
  return R"(Usage: logsnip
  or:  logsnip (--date MM-DD-YY | --on-or-before MM-DD-YY) --saved NAME [OPTION]...
  or:  logsnip --list [-C DIR]
  or:  logsnip (-h | --help | -V | --version)
Split the CALLERS log of the current folder at a date.

Without arguments, logsnip asks for the date and the name at the terminal.
With them, it does the same split unattended, for scripts and cron: the
records through the cut record go to the saved file NAME, the rest to
callers.new; filler records and triple-zero records not followed by a
call are left out. Both files appear whole or not at all.

  --date MM-DD-YY          cut at the last record of this date
  --on-or-before MM-DD-YY  cut at the last record dated on or before it, a
                             day no later than today (years 69-99 are
                             1969-1999, 00-68 2000-2068)
  --saved NAME             the saved CALLERS file (must not exist)
  -n, --dry-run            decide and report, but create nothing
  --replace                then put callers.new in place of callers,
                             catching up records appended meanwhile
  --wait SECONDS           wait at most this long (default 10) for another
                             run of logsnip or for other processes to close
                             callers
  -q, --quiet              print nothing on standard output (not with
                             --dry-run); failures still go to standard error
  --list                   instead of a split, print each date of the log
                             with its number of calls, then its first and
                             last dates and its counts of records
  -C DIR                   work in folder DIR
  -h, --help               display this help and exit
  -V, --version            output version information and exit

A long option may be shortened to any start that names it alone (--dry,
--on-or). A value that starts with - must be joined to its option
(--saved=-x, -C-dir); -- ends the options.

Exit status: 0 done; 1 date not found; 2 bad usage; 3 an output file
exists; 4 no CALLERS file; 5 callers was not changed, another failure;
6 callers was replaced, but a later step failed; 7 another run of logsnip
held the folder; 128+N after signal N.
)";
}

std::string VersionText() {
  std::string text = "logsnip ";
  text += kVersion;
  text += "\nCopyright (c) 2026 The LOGSNIP developers. License: MIT.\n";
  return text;
}

}  // namespace logsnip
