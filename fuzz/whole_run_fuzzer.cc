// SPDX-License-Identifier: MIT
// Runs the whole job in process on an in-memory disk with any CALLERS
// bytes, a final date (often one the log holds), a saved name, keys typed
// during the search and the copies, and at most one injected disk fault,
// and checks what the run leaves behind:
// - the run ends normally or with a report; nothing escapes it;
// - the CALLERS file, and every file there before, keeps its bytes;
// - no file appears but the saved file and "callers.new", nothing is left
//   open;
// - without a fault, the end, the output files and the progress rows are
//   exactly what the rules of the search and the split give
//   (support/run_model.h);
// - with a fault, the run reports that fault's error, and each output file
//   holds the first of its records, whole.
//
// Input: a header of ten bytes (flags, fault kind as kFaultKinds numbers
// it, fault count in two bytes, error, date choice, name choice, name
// length, key count, first key), then the name's bytes, the keys as (polls
// to wait, key code) pairs, eight bytes for a date, a refused date when the
// flags ask for one, and the CALLERS bytes (repeated up to 100 times when
// the flags ask, for logs of thousands of records).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "interactive/main_sequence.h"
#include "log/drives.h"
#include "log/letter_case.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"
#include "support/null_terminal.h"
#include "support/run_model.h"
#include "support/swept_errors.h"
#include "whole_run_job.h"
#include "whole_run_outcome.h"

namespace logsnip::fuzz {
namespace {

// Reads the input front to back; a used-up input gives zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  Bytes Take(std::size_t count) {
    count = std::min(count, size_ - at_);
    Bytes bytes(data_ + at_, data_ + at_ + count);
    at_ += count;
    return bytes;
  }
  Bytes Rest() { return Take(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The calls that an interactive run makes, the ones a fault can strike,
// numbered as the input's fault kind gives them; a kind past them (up to
// 23) injects nothing. The numbers are the corpus's, whatever the order of
// the disk's calls: a call that the run comes to make goes at the end.
constexpr std::array kFaultKinds = {
    // Each in the place of the call of the drives' paths it took over.
    DiskCall::kListFolder, DiskCall::kOpenInFolder, DiskCall::kCreateInFolder,
    DiskCall::kSize,       DiskCall::kRead,         DiskCall::kWrite,
    DiskCall::kTruncate,   DiskCall::kClose,        DiskCall::kExamineOpen,
    DiskCall::kSync,       DiskCall::kSyncFolder,   DiskCall::kOpenFolder,
    DiskCall::kExamine,
};

// Whether a date is plainly valid: MM-DD-YY with month 01 to 12 and day
// 01 to 31 in digits, and characters that the line entry takes as typed
// (not a control code, not Del) for the year. The program accepts more;
// these it must accept.
bool PlainlyValid(const std::string& date) {
  if (date.size() != 8 || date[2] != '-' || date[5] != '-') return false;
  for (std::size_t i : {6u, 7u}) {
    const auto byte = static_cast<std::uint8_t>(date[i]);
    if (byte < 32 || byte == 127) return false;
  }
  for (std::size_t i : {0u, 1u, 3u, 4u}) {
    if (date[i] < '0' || date[i] > '9') return false;
  }
  const int month = (date[0] - '0') * 10 + (date[1] - '0');
  const int day = (date[3] - '0') * 10 + (date[4] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// The final date: the date of one of the log's records (its sixth
// character made a hyphen) when that is plainly valid, else the eight
// input bytes when they are, else a valid date made from them.
std::string ChooseDate(std::uint8_t choice, const Bytes& literal, const testing::RunModel& log) {
  if (choice < 224 && log.RecordCount() > 0) {
    std::string date =
        testing::RunModel::DateOf(log.RecordAt(log.RecordCount() - choice % log.RecordCount()));
    if (date.size() == 8) date[5] = '-';
    if (PlainlyValid(date)) return date;
  }
  std::string text(literal.begin(), literal.end());
  if (PlainlyValid(text)) return text;
  text.resize(8, '\0');
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  return TwoDigits(1 + byte(0) % 12) + "-" + TwoDigits(1 + byte(1) % 31) + "-" +
         TwoDigits(byte(2) % 100);
}

// The lines whose steps touch the disk.
constexpr std::array<int, 12> kDiskLines = {200, 230, 300, 310, 320, 360,
                                            390, 430, 460, 480, 610, 800};

std::string_view MessageOf(ErrorNumber error) {
  switch (error) {
    case ErrorNumber::kDiskFull: return "Disk full";
    case ErrorNumber::kTooManyFiles: return "Too many files";
    case ErrorNumber::kDiskWriteProtect: return "Disk Write Protect";
    case ErrorNumber::kDiskNotReady: return "Disk not Ready";
    default: return "Disk Media Error";
  }
}

bool IsDiskLine(int line) {
  return std::find(kDiskLines.begin(), kDiskLines.end(), line) != kDiskLines.end();
}

[[noreturn]] void Fail(const FuzzJob& job, const Screen& screen, const std::string& why) {
  std::fprintf(stderr, "whole run: %s\n", why.c_str());
  std::fprintf(stderr, "  CALLERS %s, %zu bytes; callers.new %s; old.log %s\n",
               job.callers_present ? "present" : "absent", job.callers.size(),
               job.new_callers_present ? "present" : "absent",
               job.old_log_present ? "present" : "absent");
  std::fprintf(stderr, "  date \"%s\", name \"%s\" (kind %d), %zu keys", job.final_date.c_str(),
               job.name.text.c_str(), static_cast<int>(job.name.kind), job.keys.size());
  if (job.fault) {
    std::fprintf(stderr, ", fault %d on call %d of the %s calls (%zu bytes stored)",
                 ToInt(job.fault->error), job.fault->nth,
                 std::string(CallName(job.fault->call)).c_str(), job.fault->stored);
  }
  std::fprintf(stderr, "\n");
  for (int row = 1; row <= 25; ++row) {
    std::fprintf(stderr, "  %2d|%s\n", row, RowOf(screen, row).c_str());
  }
  std::abort();
}

// A file that the run made: not there at the start.
struct MadeFile {
  std::string dir;
  std::string name;
  Bytes bytes;
};

// What the saved name came to: from its kind when that tells, else from
// the end of the run.
NameOutcome NameOutcomeOf(const FuzzJob& job, End end, int error, int line,
                          const std::vector<MadeFile>& saved_files) {
  using Fate = NameOutcome::Fate;
  NameOutcome refused{Fate::kRefused, ".", std::string(kFallbackName), 0};
  switch (job.name.kind) {
    case NameKind::kFile: {
      const std::string& name = job.name.designated;
      bool taken =
          job.name.dir == "." && ((job.callers_present && EqualIgnoringCase(name, "callers")) ||
                                  (job.old_log_present && EqualIgnoringCase(name, "old.log")) ||
                                  EqualIgnoringCase(name, "callers.new"));
      if (taken) return refused;
      return {Fate::kAccepted, job.name.dir, name, 0};
    }
    case NameKind::kNewCallers: return refused;
    case NameKind::kBadAt610: return {Fate::kReportAt610, "", "", 64};
    case NameKind::kNotReadyAt610: return {Fate::kReportAt610, "", "", 71};
    case NameKind::kBadAt310: return {Fate::kReportAt310, "", "", 64};
    case NameKind::kUnknown: break;
  }
  if (end == End::kReport && line == 610 && (error == 64 || error == 71)) {
    return {Fate::kReportAt610, "", "", error};
  }
  if (end == End::kReport && line == 310 && (error == 64 || error == 58)) {
    return {Fate::kReportAt310, "", "", error};
  }
  for (const MadeFile& file : saved_files) {
    if (file.dir == "." && file.name == kFallbackName) return refused;
  }
  if (saved_files.size() == 1) return {Fate::kAccepted, saved_files[0].dir, saved_files[0].name, 0};
  return {Fate::kAccepted, "", "", 0};
}

}  // namespace

void RunAndCheck(const FuzzJob& job) {
  MemDisk disk;
  disk.AddDirectory("sub");
  if (job.callers_present) disk.AddFile("callers", job.callers);
  if (job.new_callers_present) disk.AddFile("callers.new", kNewCallersBytes);
  if (job.old_log_present) disk.AddFile("old.log", kOldLogBytes);
  const std::vector<std::string> at_start = disk.FileNames(".");
  FaultyDisk faulty(disk);
  if (job.fault && job.fault->call == DiskCall::kWrite && job.fault->stored > 0) {
    faulty.FailWritePartWay(job.fault->nth, job.fault->stored, job.fault->error);
  } else if (job.fault) {
    faulty.FailAt(job.fault->call, job.fault->nth, job.fault->error);
  }
  DriveDirectories directories;
  directories[1] = ".";    // A: is the current directory under another name
  directories[3] = "sub";  // C:
  Drives drives(faulty, directories);

  // The operator: the entries' keys answer the waits, the keys typed during
  // the search and the copies the polls.
  NullTerminal terminal;
  terminal.Press(job.first_key == 0 ? ScanKey(scan::kF1) : CharKey(job.first_key));
  if (job.refused_date) terminal.Type(*job.refused_date + "\r");
  terminal.Type(job.final_date + "\r");
  terminal.Type(job.name.text + "\r");
  terminal.Type(std::string(kFallbackName) + "\r");
  for (const FuzzKey& key : job.keys) {
    terminal.PressAfterPolls(key.polls, key.code == 0 ? ScanKey(scan::kUp) : CharKey(key.code));
  }
  Console console(terminal);
  const Screen& screen = console.screen();
  try {
    MainSequence(console, drives, std::chrono::milliseconds(0)).Run();
  } catch (const NoKeyLeft&) {
    Fail(job, screen, "the program waited for a key that was never typed");
  } catch (const std::exception& error) {
    Fail(job, screen, std::string("an exception escaped the run: ") + error.what());
  } catch (...) {
    Fail(job, screen, "something was thrown out of the run");
  }

  // Whatever the end: the files that were there keep their bytes, nothing
  // is left open, the cursor is back.
  if (job.callers_present ? disk.FileBytes("callers") != job.callers : disk.HasFile("callers")) {
    Fail(job, screen, "the CALLERS file changed");
  }
  const Bytes new_callers_start(kNewCallersBytes.begin(), kNewCallersBytes.end());
  if (job.new_callers_present && disk.FileBytes("callers.new") != new_callers_start) {
    Fail(job, screen, "the callers.new that was there changed");
  }
  const Bytes old_log(kOldLogBytes.begin(), kOldLogBytes.end());
  if (job.old_log_present && disk.FileBytes("old.log") != old_log) {
    Fail(job, screen, "old.log changed");
  }
  if (disk.OpenHandleCount() != 0) Fail(job, screen, "a file was left open");
  if (!screen.cursor_visible()) Fail(job, screen, "the cursor was left hidden");

  std::optional<Bytes> new_callers;
  std::vector<MadeFile> saved_files;
  for (const std::string dir : {".", "sub"}) {
    for (const std::string& name : disk.FileNames(dir)) {
      if (dir == "." && std::find(at_start.begin(), at_start.end(), name) != at_start.end())
        continue;
      if (dir == "." && name == "callers.new") {
        new_callers = disk.FileBytes(name);
      } else {
        saved_files.push_back({dir, name, *disk.FileBytes(dir == "." ? name : dir + "/" + name)});
      }
    }
  }
  if (saved_files.size() > 1) Fail(job, screen, "more than one file besides callers.new appeared");
  if (new_callers && saved_files.empty()) Fail(job, screen, "callers.new without a saved file");

  int error = 0;
  int line = 0;
  std::string failure_report;
  const End end = ReadEnd(screen, &error, &line, &failure_report);
  const NameOutcome name = NameOutcomeOf(job, end, error, line, saved_files);
  const std::optional<Bytes> saved =
      saved_files.empty() ? std::nullopt : std::optional<Bytes>(saved_files[0].bytes);

  // A failed close of a folder that a step opened to reach its files
  // loses nothing and is no failure of the step: the run ends as without
  // a fault.
  const std::vector<DiskCallRecord> closes = disk.CallsOf(DiskCall::kClose);
  const bool folder_close_failed = job.fault && job.fault->call == DiskCall::kClose &&
                                   static_cast<std::size_t>(job.fault->nth) <= closes.size() &&
                                   closes[static_cast<std::size_t>(job.fault->nth - 1)].on_folder;
  if (faulty.InjectedFaults() > 0 && !folder_close_failed) {
    // A fault: its report, and only whole records written before it.
    const ErrorNumber injected = job.fault->error;
    const bool reported = end == End::kReport && error == ToInt(injected) && IsDiskLine(line);
    const std::string_view message = MessageOf(injected);
    const bool failure_reported = failure_report.starts_with(message) &&
                                  (failure_report.substr(message.size()) == " in line 480" ||
                                   failure_report.substr(message.size()) == " in line 64050");
    if (!reported && !failure_reported) Fail(job, screen, "the fault was not reported");
    const testing::RunModel log(job.callers);
    const int cut = log.CutRecord(job.final_date);
    const Bytes full_saved = log.Output(1, cut);
    const Bytes full_new = log.Output(cut + 1, log.RecordCount());
    if (saved && (cut == 0 || !testing::IsWrittenPrefix(*saved, full_saved))) {
      Fail(job, screen,
           "the saved file holds more than the whole records written before the fault");
    }
    if (new_callers && !testing::IsWrittenPrefix(*new_callers, full_new)) {
      Fail(job, screen, "callers.new holds more than the whole records written before the fault");
    }
    if (new_callers && !new_callers->empty() && saved != full_saved) {
      Fail(job, screen, "callers.new was written before the saved file was whole");
    }
    return;
  }

  // No fault: exactly the end that the job gives.
  const Outcome expected = Predict(job, name);
  const End expected_end = expected.end == End::kAbandoned ? End::kDone : expected.end;
  if (end != expected_end) {
    Fail(job, screen,
         "the run ended as " + std::to_string(static_cast<int>(end)) + ", not as " +
             std::to_string(static_cast<int>(expected.end)));
  }
  if (end == End::kReport && (error != expected.error || line != expected.line)) {
    Fail(job, screen,
         "the report is not " + std::to_string(expected.error) + " at " +
             std::to_string(expected.line));
  }
  if (!failure_report.empty()) Fail(job, screen, "a failure report without a fault");
  if (expected.saved_made != saved.has_value() ||
      (saved && (saved_files[0].dir != name.dir || saved_files[0].name != name.file))) {
    Fail(job, screen, "the saved file is not where the name puts it, or is missing");
  }
  if (saved && *saved != expected.saved) Fail(job, screen, "the saved file is wrong");
  if (expected.new_made != new_callers.has_value()) {
    Fail(job, screen, "callers.new was made when it should not be, or not made");
  }
  if (new_callers && *new_callers != expected.new_callers) {
    Fail(job, screen, "callers.new is wrong");
  }
  if (expected_end == End::kDone &&
      (RowOf(screen, 10) != expected.row10 || RowOf(screen, 12) != expected.row12 ||
       RowOf(screen, 14) != expected.row14)) {
    Fail(job, screen, "the progress rows are wrong");
  }
}

}  // namespace logsnip::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logsnip;
  using namespace logsnip::fuzz;
  Input input(data, size);
  FuzzJob job;
  const std::uint8_t flags = input.Byte();
  job.callers_present = (flags & 1) == 0;
  job.new_callers_present = (flags & 2) != 0;
  job.old_log_present = (flags & 4) != 0;
  const bool refused_date_first = (flags & 8) != 0;
  const std::size_t repeat = std::array<std::size_t, 4>{1, 1, 5, 100}[(flags >> 4) & 3];

  const std::uint8_t fault_kind = input.Byte();
  const int fault_low = input.Byte();
  const int fault_nth = 1 + (fault_low | input.Byte() << 8) % 4096;
  const std::uint8_t error_choice = input.Byte();
  if (const std::size_t kind = fault_kind % 24; kind < kFaultKinds.size()) {
    const auto& errors = testing::kSweptErrors;
    job.fault = FuzzFault{kFaultKinds[kind], fault_nth, errors[error_choice % errors.size()],
                          (error_choice & 0x80) != 0 ? std::size_t{1} + error_choice % 127 : 0};
  }
  const std::uint8_t date_choice = input.Byte();
  const std::uint8_t name_choice = input.Byte();
  const std::size_t name_length = input.Byte() % 40;
  const std::size_t key_count = input.Byte() % 16;
  job.first_key = input.Byte();
  job.name = ChooseName(name_choice, input.Take(name_length));
  for (std::size_t i = 0; i < key_count; ++i) {
    const int polls = input.Byte();
    job.keys.push_back({polls, input.Byte()});
  }
  const Bytes date_bytes = input.Take(8);
  if (refused_date_first) {
    const Bytes junk = input.Take(input.Byte() % 8);  // never 8 characters: refused
    std::string refused;
    for (std::uint8_t byte : junk) refused += static_cast<char>(32 + byte % 95);
    job.refused_date = refused;
  }
  const Bytes tail = input.Rest();
  for (std::size_t i = 0; i < repeat; ++i)
    job.callers.insert(job.callers.end(), tail.begin(), tail.end());
  job.callers.resize(std::min<std::size_t>(job.callers.size(), 64u * 32767u));
  job.final_date = ChooseDate(date_choice, date_bytes, testing::RunModel(job.callers));
  RunAndCheck(job);
  return 0;
}
