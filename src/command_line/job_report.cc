// SPDX-License-Identifier: MIT
#include "command_line/job_report.h"

#include <cstring>

#include "log/callers_names.h"
#include "log/record_file.h"

namespace logsnip {
namespace {

// 64 characters with the bytes that a terminal would act on shown as
// \xNN, and a backslash and a quote escaped.
std::string ShownSafely(const LogRecord& record) {
  std::string text = "\"";
  constexpr char kHex[] = "0123456789abcdef";
  for (std::uint8_t byte : record) {
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 32 && byte < 127) {
      text += static_cast<char>(byte);
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text + "\"";
}

std::string TallyLine(std::string_view name, const CopyTally& tally) {
  return std::string(name) + ": " + std::to_string(tally.kept) + " records kept, " +
         std::to_string(tally.dropped_filler) + " filler and " +
         std::to_string(tally.dropped_triple_zero) + " triple-zero records dropped, " +
         std::to_string(WrittenLength(tally.kept)) + " bytes\n";
}

}  // namespace

std::string FileLine(std::string_view name, int records, std::uint64_t bytes) {
  return std::string(name) + ": " + std::to_string(records) + " records, " + std::to_string(bytes) +
         " bytes\n";
}

std::string DryRunReport(const DryRun& dry_run) {
  return FileLine(kCallersName, dry_run.record_count, dry_run.callers_bytes) + "cut record " +
         std::to_string(dry_run.cut_record) + ": " + ShownSafely(dry_run.cut) + "\n" +
         TallyLine(dry_run.saved_name, dry_run.saved_tally) +
         TallyLine(kNewCallersName, dry_run.new_tally) + "dry run: nothing created\n";
}

std::string FailureMessage(std::string_view what, std::string_view message) {
  return "logsnip: " + std::string(what.empty() ? "(empty name)" : what) + ": " +
         std::string(message) + "\n";
}

std::string ErrorText(ErrorNumber number) {
  return std::string(ErrorMessage(number)) + " (error " + std::to_string(ToInt(number)) + ")";
}

std::string FailureText(ErrorNumber number, const SystemFailure& system, std::string_view what,
                        std::string_view hint) {
  std::string detail;
  if (system.number == number && system.system_error != 0) {
    if (!system.path.empty() && system.path != what) detail = system.path + ": ";
    detail += std::strerror(system.system_error);
  }
  if (!hint.empty()) {
    if (!detail.empty()) detail += "; ";
    detail += hint;
  }
  std::string text = ErrorText(number);
  if (!detail.empty()) text += ": " + detail;
  return text;
}

std::string NotReplacedMessage(std::string_view why, std::string_view saved_name) {
  return FailureMessage(kCallersName, "not replaced: " + std::string(why) + "; " +
                                          std::string(saved_name) + " and " +
                                          std::string(kNewCallersName) + " are kept");
}

}  // namespace logsnip
