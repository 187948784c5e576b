// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_LOG_LISTING_H_
#define LOGSNIP_COMMAND_LINE_LOG_LISTING_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "command_line/command_line.h"
#include "command_line/job_failure.h"
#include "log/drives.h"
#include "log/log_dates.h"
#include "log/processes.h"

namespace logsnip {

// "MM-DD-YY N\n": a run of N calls on one day, a line of the listing.
std::string DayRunLine(const DayRun& run);

// The lines of the listing after the days: "first D" and "last D" (only
// when a call has a whole date), "records N", "fillers N", "undated N",
// and "part-record B" when the log ends in a record of B bytes
// (`part_bytes`, 0 for none); each ends in a line end. Does not fail.
std::string ListingSummary(const LogDates& dates, std::uint64_t part_bytes);

// What the message of a date that no record has adds: "; the log's dates
// run from FIRST to LAST", or "; the log has no call with a whole date"
// when `span` is nothing. Does not fail.
std::string DaySpanText(const std::optional<DaySpan>& span);

// How --list ended.
struct ListingResult {
  ExitStatus status = ExitStatus::kDone;
  // For standard error: "logsnip: <what>: <message>\n", or empty.
  std::string message;
  // `write` refused a line: the listing stopped there, and its caller
  // tells why.
  bool write_failed = false;
  // The signal that stopped the listing, 0 for none: nothing else is then
  // told, and the caller ends by that signal.
  int stopped_by = 0;
};

// --list: the CALLERS file of the current folder of `drives` (drive 0),
// opened as the split opens it (a symbolic link followed only for the
// folder's owner, and for anyone else only a callers of the folder's
// owner read), read in pieces of kLogPiece up to the length it
// had when opened, and listed to `write` a line at a time as it goes: a
// DayRunLine per run of calls, then the ListingSummary. It changes
// nothing and takes no lock. `directory` is the folder as -C gave it
// (empty: the current one), for messages. Asks `check_signals` before
// each piece: the stop it gives (StopBySignal) ends the listing with
// `stopped_by`. A failure comes back in the result, with the status of
// the split's (kNoCallers for no callers, kFailure for any other).
ListingResult RunListing(const std::string& directory, Drives& drives, Processes& processes,
                         const std::function<JobFailure()>& check_signals,
                         const std::function<bool(std::string_view)>& write);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_LOG_LISTING_H_
