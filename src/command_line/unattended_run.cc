// SPDX-License-Identifier: MIT
#include "command_line/unattended_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "errors/error_number.h"
#include "errors/step_runner.h"
#include "log/callers_names.h"
#include "log/date_match.h"
#include "log/date_search.h"
#include "log/log_record.h"
#include "log/log_split.h"
#include "log/name_field.h"
#include "log/on_or_before.h"
#include "log/record_file.h"
#include "log/rename_probe.h"

namespace logsnip {
namespace {

// Rounds of catching up with a CALLERS file that grows while the job ends.
constexpr int kMostCatchUpRounds = 1000;
// Temporary names tried before creation gives up.
constexpr int kMostTemporaryNames = 100;

// A failure that ends the job, with its exit status and its message.
struct JobFailure {
  ExitStatus status;
  std::string what;
  std::string message;
};

std::string DiskMessage(ErrorNumber number) {
  return std::string(ErrorMessage(number)) + " (error " + std::to_string(ToInt(number)) + ")";
}

// The exit status of a failure of a step about an output's name.
ExitStatus NameFailureStatus(ErrorNumber number) {
  if (number == ErrorNumber::kBadFileName) return ExitStatus::kUsage;
  if (number == ErrorNumber::kFileAlreadyExists) return ExitStatus::kExists;
  return ExitStatus::kFailure;
}

ExitStatus CallersFailureStatus(ErrorNumber number) {
  return number == ErrorNumber::kFileNotFound ? ExitStatus::kNoCallers : ExitStatus::kFailure;
}

ExitStatus AnyFailureStatus(ErrorNumber /*number*/) {
  return ExitStatus::kFailure;
}

// Runs `step`; an error number that it raises ends the job as a failure
// about `what`, with the status that `status_of` gives the number.
template <typename Step>
auto Guarded(std::string_view what, ExitStatus (*status_of)(ErrorNumber), Step&& step) {
  try {
    return std::forward<Step>(step)();
  } catch (const ProgramError& error) {
    throw JobFailure{status_of(error.number()), std::string(what), DiskMessage(error.number())};
  }
}

// The name probe of the interactive run: raises nothing when no file of
// that name exists, the probe's error otherwise.
void ProbeAbsent(Drives& drives, std::string_view name) {
  try {
    RenameProbe(drives, name);
  } catch (const ProgramError& error) {
    if (error.number() != ErrorNumber::kFileNotFound) throw;
  }
}

// The steps of this form hand every failure on as it was raised.
class RaiseOn final : public FailureHandler {
 public:
  Continuation TakeFailure(Line /*line*/, ErrorNumber number) override { Raise(number); }
};

// The directory part of a path, with its "/": empty for a bare name.
std::string_view DirectoryPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// One output: a record file under a temporary name beside its final one
// until it is published. Unless kept, it is removed when destroyed: the
// temporary file, or the published one.
class Output {
 public:
  Output(Disk& disk, std::string final_path) : disk_(disk), final_path_(std::move(final_path)) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (kept_) return;
    file_.reset();
    if (published_) {
      disk_.Remove(final_path_);
    } else if (!temporary_path_.empty()) {
      disk_.Remove(temporary_path_);
    }
  }

  // Creates the temporary file exclusively, in the final name's folder,
  // its records gathered into large writes. Raises the disk's error.
  void Create() {
    const std::string prefix =
        std::string(DirectoryPart(final_path_)) + ".logsnip-" + std::to_string(getpid()) + "-";
    for (int attempt = 1;; ++attempt) {
      const std::string path = prefix + std::to_string(attempt) + ".tmp";
      try {
        file_.emplace(RecordFile::CreateNew(disk_, path, WriteMode::kGathered));
        temporary_path_ = path;
        return;
      } catch (const ProgramError& error) {
        if (error.number() != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
          throw;
        }
      }
    }
  }

  RecordFile& file() { return *file_; }
  const std::string& final_path() const { return final_path_; }
  std::string directory() const {
    const std::string_view dir = DirectoryPart(final_path_);
    return dir.empty() ? std::string(".") : std::string(dir);
  }

  // Gives the synced file its final name, never replacing a file. Raises
  // kFileAlreadyExists when one has appeared there, or the disk's error.
  void Publish() {
    if (ErrorNumber error = disk_.Publish(temporary_path_, final_path_);
        error != ErrorNumber::kNone) {
      Raise(error);
    }
    published_ = true;
  }
  // The output stays, whatever comes.
  void Keep() { kept_ = true; }

 private:
  Disk& disk_;
  std::string final_path_;
  std::string temporary_path_;
  std::optional<RecordFile> file_;
  bool published_ = false;
  bool kept_ = false;
};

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

// The bytes of an output file that holds `records` kept records.
std::uint64_t OutputBytes(int records) {
  return static_cast<std::uint64_t>((records + 1) / 2) * kBlockLength;
}

std::string TallyLine(std::string_view name, const CopyTally& tally) {
  return std::string(name) + ": " + std::to_string(tally.kept) + " records kept, " +
         std::to_string(tally.dropped_filler) + " filler and " +
         std::to_string(tally.dropped_triple_zero) + " triple-zero records dropped, " +
         std::to_string(OutputBytes(tally.kept)) + " bytes\n";
}

std::string FileLine(std::string_view name, int records, std::uint64_t bytes) {
  return std::string(name) + ": " + std::to_string(records) + " records, " + std::to_string(bytes) +
         " bytes\n";
}

// What the job works with once the cut record is known.
struct Split {
  RecordFile& callers;
  std::string callers_path;
  SplitJob job;
  CopyTally saved_tally;
  CopyTally new_tally;
};

// Copies the records appended to the CALLERS file since it was read into
// the outputs, as if the split had read the longer file: the last record
// read, when it is a triple-zero record, is judged again now that a record
// follows it. Returns why the CALLERS file cannot be replaced, or nothing.
std::optional<std::string> CatchUp(SplitProgress& progress, StepRunner& steps, Split& split,
                                   RecordFile& saved, RecordFile& fresh) {
  RecordFile& callers = split.callers;
  for (int round = 0; round < kMostCatchUpRounds; ++round) {
    if (!callers.IsAt(split.callers_path)) return "another file took its name while logsnip ran";
    const std::uint64_t old_length = callers.length();
    callers.RefreshLength();
    const std::uint64_t length = callers.length();
    if (length == old_length) return std::nullopt;
    if (length < old_length) return "it shrank while logsnip ran";
    if (old_length % kRecordLength != 0 || (length - old_length) % kRecordLength != 0) {
      return "it grew by a part of a record while logsnip ran";
    }
    const int old_count = split.job.record_count;
    const int count = callers.RecordCount();
    int first = old_count + 1;
    if (old_count >= 1) {
      const LogRecord& last = callers.Read(old_count);
      if (!IsFillerRecord(last) && IsTripleZeroRecord(last)) {
        first = old_count;
        --(old_count <= split.job.cut_record ? split.saved_tally : split.new_tally)
              .dropped_triple_zero;
      }
    }
    if (first <= split.job.cut_record) {
      CopyRange again{Copy::kSaved, first, first, split.saved_tally.kept + 1};
      CopyRecords(progress, steps, callers, &saved, again, split.saved_tally);
      ++first;
    }
    CopyRange more{Copy::kNewCallers, first, count, split.new_tally.kept + 1};
    CopyRecords(progress, steps, callers, &fresh, more, split.new_tally);
    split.job.record_count = count;
  }
  return "it kept growing while logsnip ran";
}

// After the rename: a writer that opened callers just before it may have
// written to the old file since. Once such writers have had `settle_time`,
// the whole records that the old file gained (the last record before them
// judged again) are kept by the keep rule and appended to the new callers,
// after whatever writers put there meanwhile. Returns how many were added.
// Raises the disk's error.
int AppendLateRecords(StepRunner& steps, Split& split, std::chrono::milliseconds settle_time) {
  RecordFile& callers = split.callers;
  if (settle_time.count() > 0) std::this_thread::sleep_for(settle_time);
  const std::uint64_t old_length = callers.length();
  callers.RefreshLength();
  if (callers.length() <= old_length || old_length % kRecordLength != 0) return 0;
  const int old_count = split.job.record_count;
  const auto count = static_cast<int>(callers.length() / kRecordLength);
  int first = old_count + 1;
  if (old_count >= 1 && !IsFillerRecord(callers.Read(old_count)) &&
      IsTripleZeroRecord(callers.buffer())) {
    first = old_count;
  }
  std::vector<std::uint8_t> bytes;
  int added = 0;
  for (int index = first; index <= count; ++index) {
    callers.Read(index);
    if (!KeepRecord(steps, callers, index)) continue;
    bytes.insert(bytes.end(), callers.buffer().begin(), callers.buffer().end());
    ++added;
  }
  if (added == 0) return 0;
  Disk& disk = callers.disk();
  FileHandle handle = -1;
  if (ErrorNumber error = disk.OpenForAppending(split.callers_path, &handle);
      error != ErrorNumber::kNone) {
    Raise(error);
  }
  ErrorNumber error = disk.Append(handle, bytes);
  if (error == ErrorNumber::kNone) error = disk.Sync(handle);
  const ErrorNumber closed = disk.Close(handle);
  if (error == ErrorNumber::kNone) error = closed;
  if (error != ErrorNumber::kNone) Raise(error);
  split.job.record_count = count;
  return added;
}

void Job(const UnattendedOptions& options, Drives& drives, StderrProgress& progress,
         std::chrono::milliseconds settle_time, UnattendedResult& result) {
  Disk& disk = drives.disk();
  RaiseOn raise_on;
  StepRunner steps(raise_on);
  const std::string& saved_name = options.saved;

  // The saved name, as the name entry takes it.
  Guarded(saved_name, NameFailureStatus, [&] {
    if (NamesNewCallersFile(drives, saved_name)) {
      throw JobFailure{ExitStatus::kExists, saved_name, "is the name of the new CALLERS file"};
    }
    ProbeAbsent(drives, saved_name);
  });

  // The CALLERS file and the search.
  std::string callers_path;
  RecordFile callers = Guarded(kCallersName, CallersFailureStatus, [&] {
    callers_path = drives.FindExisting(ParseNameField(kCallersName));
    return RecordFile::OpenForReading(disk, callers_path);
  });
  const int record_count = callers.RecordCount();
  CutTest is_cut;
  const std::optional<CalendarDate> last_day =
      options.on_or_before ? FinalDateDay(options.date) : std::nullopt;
  if (last_day) {
    is_cut = [&](const LogRecord& record) { return RecordOnOrBefore(record, *last_day); };
  } else {
    is_cut = [&](const LogRecord& record) {
      return RecordHasFinalDate(steps, record, options.date);
    };
  }
  const SearchResult search = Guarded(kCallersName, AnyFailureStatus, [&] {
    return FindCutRecord(progress, steps, callers, record_count, is_cut);
  });
  if (search.outcome != SearchResult::Outcome::kFound) {
    throw JobFailure{ExitStatus::kDateNotFound, std::string(kCallersName),
                     (options.on_or_before ? "no record dated on or before " : "no record dated ") +
                         options.date};
  }
  Guarded(kNewCallersName, NameFailureStatus, [&] { ProbeAbsent(drives, kNewCallersName); });

  Split split{callers, callers_path, {saved_name, record_count, search.cut_record}, {}, {}};
  if (options.dry_run) {
    Guarded(kCallersName, AnyFailureStatus, [&] {
      CopyBoth(progress, steps, callers, nullptr, nullptr, split.job, split.saved_tally,
               split.new_tally);
    });
    result.report = FileLine(kCallersName, record_count, callers.length()) + "cut record " +
                    std::to_string(search.cut_record) + ": " +
                    ShownSafely(callers.Read(search.cut_record)) + "\n" +
                    TallyLine(saved_name, split.saved_tally) +
                    TallyLine(kNewCallersName, split.new_tally) + "dry run: nothing created\n";
    return;
  }

  // Both outputs under temporary names, written in large pieces.
  progress.CheckSignals();
  Output saved(disk, Guarded(saved_name, NameFailureStatus,
                             [&] { return drives.PathForNew(ParseNameField(saved_name)); }));
  Guarded(saved_name, NameFailureStatus, [&] { saved.Create(); });
  Output fresh(disk, Guarded(kNewCallersName, NameFailureStatus,
                             [&] { return drives.PathForNew(ParseNameField(kNewCallersName)); }));
  Guarded(kNewCallersName, NameFailureStatus, [&] { fresh.Create(); });
  Guarded(kCallersName, AnyFailureStatus, [&] {
    CopyBoth(progress, steps, callers, &saved.file(), &fresh.file(), split.job, split.saved_tally,
             split.new_tally);
  });
  std::optional<std::string> refusal;
  if (options.replace) {
    refusal = Guarded(kCallersName, AnyFailureStatus,
                      [&] { return CatchUp(progress, steps, split, saved.file(), fresh.file()); });
  }
  Guarded(saved_name, AnyFailureStatus, [&] { saved.file().Sync(); });
  Guarded(kNewCallersName, AnyFailureStatus, [&] { fresh.file().Sync(); });

  // Published whole, never over a file; then their folders made durable.
  progress.CheckSignals();
  Guarded(saved_name, NameFailureStatus, [&] { saved.Publish(); });
  Guarded(kNewCallersName, NameFailureStatus, [&] { fresh.Publish(); });
  std::vector<std::string> folders = {saved.directory()};
  if (fresh.directory() != saved.directory()) folders.push_back(fresh.directory());
  for (const std::string& folder : folders) {
    Guarded(folder, AnyFailureStatus, [&] {
      if (ErrorNumber error = disk.SyncDirectory(folder); error != ErrorNumber::kNone) {
        Raise(error);
      }
    });
  }

  bool replaced = false;
  int late_records = 0;
  if (options.replace && !refusal) {
    // Just before the rename, the records appended meanwhile, once more.
    refusal = Guarded(kCallersName, AnyFailureStatus,
                      [&] { return CatchUp(progress, steps, split, saved.file(), fresh.file()); });
    Guarded(kNewCallersName, AnyFailureStatus, [&] {
      saved.file().Sync();
      fresh.file().Sync();
    });
    if (!refusal) {
      Guarded(kCallersName, AnyFailureStatus, [&] {
        if (ErrorNumber error = disk.Replace(fresh.final_path(), callers_path);
            error != ErrorNumber::kNone) {
          Raise(error);
        }
      });
      // From here the saved file holds what callers no longer does.
      replaced = true;
      saved.Keep();
      fresh.Keep();
      Guarded(kCallersName, AnyFailureStatus, [&] {
        if (ErrorNumber error = disk.SyncDirectory(fresh.directory());
            error != ErrorNumber::kNone) {
          Raise(error);
        }
        late_records = AppendLateRecords(steps, split, settle_time);
      });
    }
  }
  saved.Keep();
  fresh.Keep();
  result.report = FileLine(saved_name, split.saved_tally.kept, saved.file().length());
  result.report +=
      FileLine(replaced ? kCallersName : kNewCallersName, split.new_tally.kept + late_records,
               fresh.file().length() + static_cast<std::uint64_t>(late_records) * kRecordLength);
  if (refusal) {
    result.status = ExitStatus::kFailure;
    result.message = "logsnip: callers: not replaced: " + *refusal + "; " + saved_name +
                     " and callers.new are kept\n";
  }
}

}  // namespace

UnattendedResult RunUnattended(const UnattendedOptions& options, Drives& drives,
                               StderrProgress& progress, std::chrono::milliseconds settle_time) {
  UnattendedResult result;
  try {
    Job(options, drives, progress, settle_time, result);
  } catch (const JobFailure& failure) {
    result.status = failure.status;
    result.report.clear();
    result.message = "logsnip: " + failure.what + ": " + failure.message + "\n";
  }
  progress.Clear();
  return result;
}

}  // namespace logsnip
