// SPDX-License-Identifier: MIT
#include "command_line/command_line.h"

#include <optional>

#include "errors/error_number.h"
#include "log/date_check.h"
#include "log/name_field.h"
#include "log/on_or_before.h"
#include "version.h"

namespace logsnip {
namespace {

// The value of an option given as "--name=value" or "--name value" (or
// "-C value", "-Cvalue"); advances `i` past what it used. Nothing when
// `argument` is not this option; `*missing` when its value is missing.
std::optional<std::string> OptionValue(std::span<const std::string_view> arguments, std::size_t& i,
                                       std::string_view name, bool* missing) {
  const std::string_view argument = arguments[i];
  if (!argument.starts_with(name)) return std::nullopt;
  std::string_view rest = argument.substr(name.size());
  if (!rest.empty()) {
    const bool short_option = name.size() == 2;
    if (!short_option && rest.front() != '=') return std::nullopt;
    return std::string(short_option ? rest : rest.substr(1));
  }
  if (i + 1 >= arguments.size()) {
    *missing = true;
    return std::string();
  }
  return std::string(arguments[++i]);
}

CommandLine Usage(std::string what, std::string_view message) {
  CommandLine line;
  line.action = CommandLine::Action::kUsage;
  line.error = std::move(what);
  line.error += ": ";
  line.error += message;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  for (std::string_view argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "--version") {
      CommandLine line;
      line.action =
          argument == "--help" ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
      return line;
    }
  }
  CommandLine line;
  UnattendedOptions& options = line.options;
  bool have_date = false;
  bool have_saved = false;
  bool have_directory = false;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_end || !argument.starts_with('-') || argument == "-") {
      return Usage(std::string(argument), "unexpected argument (see logsnip --help)");
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    if (argument == "--dry-run") {
      options.dry_run = true;
      continue;
    }
    if (argument == "--replace") {
      options.replace = true;
      continue;
    }
    bool missing = false;
    if (std::optional<std::string> date = OptionValue(arguments, i, "--date", &missing)) {
      if (missing) return Usage("--date", "needs a date MM-DD-YY");
      if (have_date) return Usage("--date", "given twice, or with --on-or-before");
      options.date = *date;
      have_date = true;
    } else if (std::optional<std::string> last =
                   OptionValue(arguments, i, "--on-or-before", &missing)) {
      if (missing) return Usage("--on-or-before", "needs a date MM-DD-YY");
      if (have_date) return Usage("--on-or-before", "given twice, or with --date");
      options.date = *last;
      options.on_or_before = true;
      have_date = true;
    } else if (std::optional<std::string> saved = OptionValue(arguments, i, "--saved", &missing)) {
      if (missing) return Usage("--saved", "needs the name of the saved CALLERS file");
      if (have_saved) return Usage("--saved", "given twice");
      options.saved = *saved;
      have_saved = true;
    } else if (std::optional<std::string> dir = OptionValue(arguments, i, "-C", &missing)) {
      if (missing || dir->empty()) return Usage("-C", "needs a folder");
      if (have_directory) return Usage("-C", "given twice");
      options.directory = *dir;
      have_directory = true;
    } else {
      return Usage(std::string(argument), "unknown option (see logsnip --help)");
    }
  }
  if (!have_date) return Usage("--date", "missing: give --date or --on-or-before");
  if (!have_saved) return Usage("--saved", "missing: give the name of the saved CALLERS file");
  const std::string_view option = options.on_or_before ? "--on-or-before" : "--date";
  if (!IsValidFinalDate(options.date)) {
    return Usage(std::string(option), "\"" + options.date + "\" is not a date MM-DD-YY");
  }
  if (options.on_or_before && !FinalDateDay(options.date)) {
    return Usage(std::string(option), "\"" + options.date + "\" does not end in a two-digit year");
  }
  try {
    ParseNameField(options.saved);
  } catch (const ProgramError& error) {
    return Usage(options.saved, std::string(ErrorMessage(error.number())) + " (error " +
                                    std::to_string(ToInt(error.number())) + ")");
  }
  return line;
}

std::string UsageText() {
  return R"(Usage: logsnip
  or:  logsnip (--date MM-DD-YY | --on-or-before MM-DD-YY) --saved NAME [OPTION]...
Split the CALLERS log of the current folder at a date.

Without arguments, logsnip asks for the date and the name at the terminal.
With them, it does the same split unattended, for scripts and cron: the
records through the cut record go to the saved file NAME, the rest to
callers.new; filler records and triple-zero records not followed by a
call are left out. Both files appear whole or not at all.

  --date MM-DD-YY          cut at the last record of this date
  --on-or-before MM-DD-YY  cut at the last record dated on or before it
                             (years 69-99 are 1969-1999, 00-68 2000-2068)
  --saved NAME             the saved CALLERS file (must not exist)
  --dry-run                decide and report, but create nothing
  --replace                then put callers.new in place of callers,
                             catching up records appended meanwhile
  -C DIR                   work in folder DIR
  --help                   display this help and exit
  --version                output version information and exit

Exit status: 0 done; 1 date not found; 2 bad usage; 3 an output file
exists; 4 no CALLERS file; 5 any other failure; 128+N after signal N.
)";
}

std::string VersionText() {
  std::string text = "logsnip ";
  text += kVersion;
  text += "\nCopyright (c) 2026 The LOGSNIP developers. License: MIT.\n";
  return text;
}

}  // namespace logsnip
