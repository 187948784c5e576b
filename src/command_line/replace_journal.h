// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_REPLACE_JOURNAL_H_
#define LOGSNIP_COMMAND_LINE_REPLACE_JOURNAL_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip {

// One file as the journal knows it: which file (device and inode), how
// many of its bytes, and their checksum.
struct FileMark {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;      // bytes from its start
  std::uint32_t checksum = 0;  // ExtendChecksum(0, its first `size` bytes)
  friend bool operator==(const FileMark&, const FileMark&) = default;
};

// What the job is and what it made before any name changed.
struct JournalJob {
  std::string date;           // the date as given, MM-DD-YY
  bool on_or_before = false;  // --on-or-before rather than --date
  std::string saved;          // --saved as given
  std::string directory;      // -C as given; empty: the current folder
  FileMark callers;           // the log as the split read it (size: bytes read)
  std::string saved_folder;   // the saved file's folder path when not the log's
  std::string saved_name;     // the saved file's name in its folder
  FileMark saved_file;        // the saved file as written and synced
  std::string fresh_name;     // the new log's name of the job's own
  FileMark fresh;             // the new log as written before its first round
  friend bool operator==(const JournalJob&, const JournalJob&) = default;
};

// One exchange of the job, written and synced before it is made: the file
// `next`, under the job's own name `next_name`, takes callers' name from
// `live`.
struct JournalRound {
  int number = 0;  // 1, 2, ... in order
  FileMark next;   // the whole file as synced
  std::string next_name;
  FileMark live;  // the file that is callers now; size: how many of its
                  // bytes `next` holds (its late records start there)
  std::optional<FileMark> stale;  // the file that was callers before
                                  // `live`, whose bytes up to size `next`
                                  // holds too; none in round 1
  std::string stale_name;         // its name of the job's own
  friend bool operator==(const JournalRound&, const JournalRound&) = default;
};

struct Journal {
  std::uint64_t nonce = 0;  // random, made by the job
  JournalJob job;
  std::vector<JournalRound> rounds;
  friend bool operator==(const Journal&, const Journal&) = default;
};

inline constexpr std::string_view kJournalName = ".logsnip-journal";

std::string EncodeJournalStart(std::uint64_t nonce, const JournalJob& job);
std::string EncodeJournalRound(std::uint64_t nonce, const JournalRound& round);

struct JournalReading {
  enum class Verdict : std::uint8_t { kChecks, kDoesNotCheck };
  Verdict verdict = Verdict::kDoesNotCheck;
  Journal journal;
  std::uint64_t length = 0;
  std::string why;
};
JournalReading ReadJournal(std::span<const std::uint8_t> bytes);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_REPLACE_JOURNAL_H_
