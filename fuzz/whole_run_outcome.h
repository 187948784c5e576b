// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_FUZZ_WHOLE_RUN_OUTCOME_H_
#define LOGSNIP_FUZZ_WHOLE_RUN_OUTCOME_H_

// How a whole run of the fuzzer's job must end, worked out from the job
// alone (the order of the run, the search, the split, Ctrl-C at a poll),
// and how a run did end, read from its last screen.

#include <climits>
#include <cstdio>
#include <string>

#include "console/screen.h"
#include "support/run_model.h"
#include "whole_run_job.h"

namespace logsnip::fuzz {

enum class End : std::uint8_t {
  kDone,              // both copies made
  kNotFound,          // "DATE NOT FOUND"
  kAbandoned,         // Ctrl-C at a poll of the search or a copy
  kCallersMissing,    // the trap's message for a missing CALLERS file
  kNewCallersExists,  // the trap's message for an existing "callers.new"
  kReport,            // the catch-all report on row 3
};

// What became of the saved name.
struct NameOutcome {
  enum class Fate : std::uint8_t { kAccepted, kRefused, kReportAt610, kReportAt310 };
  Fate fate = Fate::kAccepted;
  std::string dir;   // where the saved file goes, once accepted or refused
  std::string file;  // its name there
  int error = 0;     // the report's error number
};

struct Outcome {
  End end = End::kDone;
  int error = 0;  // kReport
  int line = 0;
  bool saved_made = false;
  Bytes saved;
  bool new_made = false;
  Bytes new_callers;
  // Rows 10, 12 and 14 without trailing blanks, for the search and copies.
  std::string row10, row12, row14;
};

// An outcome that ends the run before any output file is made.
inline Outcome EndsWith(End end, int error = 0, int line = 0) {
  Outcome outcome;
  outcome.end = end;
  outcome.error = error;
  outcome.line = line;
  return outcome;
}

inline std::string ShownNumber(std::string_view heading, int number) {
  return "         " + std::string(heading) + " " + std::to_string(number);
}

// The end of a run of `job` without faults, the saved name having come to
// `name`.
inline Outcome Predict(const FuzzJob& job, const NameOutcome& name) {
  Outcome outcome;
  if (name.fate == NameOutcome::Fate::kReportAt610) {
    return EndsWith(End::kReport, name.error, 610);
  }
  if (!job.callers_present) return EndsWith(End::kCallersMissing);
  const testing::RunModel log(job.callers);
  const int count = log.RecordCount();
  const int cut = log.CutRecord(job.final_date);
  // The poll that takes the first Ctrl-C: each key takes its empty polls
  // and then one more.
  int ctrl_c = INT_MAX;
  for (int poll = 0; const FuzzKey& key : job.keys) {
    poll += key.polls + 1;
    if (key.code == code::kCtrlC) {
      ctrl_c = poll;
      break;
    }
  }
  constexpr std::string_view kSearching = "Searching for date. Reading record number";
  const int search_polls = cut > 0 ? count - cut + 1 : count;
  if (ctrl_c <= search_polls) {
    outcome.end = End::kAbandoned;
    outcome.row10 = ShownNumber(kSearching, count - ctrl_c + 1);
    return outcome;
  }
  if (cut == 0) return EndsWith(End::kNotFound);
  outcome.row10 = ShownNumber(kSearching, cut);
  if (job.new_callers_present) {
    outcome.end = End::kNewCallersExists;
    return outcome;
  }
  if (name.fate == NameOutcome::Fate::kReportAt310) return EndsWith(End::kReport, name.error, 310);
  outcome.saved_made = outcome.new_made = true;
  constexpr std::string_view kSaving = "Writing saved CALLERS file. Record number";
  constexpr std::string_view kNew = "Writing new CALLERS file. Record number";
  const int reached = ctrl_c - search_polls;  // the record whose poll took Ctrl-C
  outcome.end = reached <= count ? End::kAbandoned : End::kDone;
  // Each record read shows the number the next kept record will get; the
  // record whose poll takes Ctrl-C is read and shown, not written.
  const int saved_read = std::min(cut, reached);
  outcome.saved = log.Output(1, std::min(cut, reached - 1));
  outcome.row12 = ShownNumber(kSaving, log.KeptCount(1, saved_read - 1) + 1);
  if (reached <= cut) return outcome;
  const int new_read = std::min(count, reached);
  outcome.new_callers = log.Output(cut + 1, std::min(count, reached - 1));
  outcome.row14 = cut == count ? "         " + std::string(kNew)
                               : ShownNumber(kNew, log.KeptCount(cut + 1, new_read - 1) + 1);
  return outcome;
}

// A row of `screen` without its trailing blanks.
inline std::string RowOf(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The end that the last screen shows (kDone for both quiet ends, done and
// abandoned); for a report its numbers, and the failure report on row 5
// ("" when there is none).
inline End ReadEnd(const Screen& screen, int* error, int* line, std::string* failure_report) {
  *failure_report = "";
  int number = 0;
  int at = 0;
  char rest = 0;
  const std::string row3 = RowOf(screen, 3);
  if (RowOf(screen, 1).empty() && RowOf(screen, 2).empty() &&
      std::sscanf(row3.c_str(), "Error number = %d   Line number = %d%c", &number, &at, &rest) ==
          2) {
    *error = number;
    *line = at;
    *failure_report = RowOf(screen, 5);
    return End::kReport;
  }
  for (int row = 1; row <= 25; ++row) {
    const std::string text = RowOf(screen, row);
    if (text == "File CALLERS file not found.  Make sure it is on default drive") {
      return End::kCallersMissing;
    }
    if (text == "File CALLERS.NEW already exists.  Remove or move the file") {
      return End::kNewCallersExists;
    }
  }
  if (RowOf(screen, 10) == "         DATE NOT FOUND") return End::kNotFound;
  return End::kDone;  // or kAbandoned: the screen alone does not tell them apart
}

}  // namespace logsnip::fuzz

#endif  // LOGSNIP_FUZZ_WHOLE_RUN_OUTCOME_H_
