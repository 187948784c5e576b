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

// The journal of a replace, as bytes: what the job writes and syncs before
// its first change of names, and what a later run reads to finish a job
// that was cut short. It is text, one entry a line, that `cat` shows:
//
//   logsnip-journal 1 nonce=N date=D kind=K saved=S directory=S callers=M
//     saved-folder=S saved-name=S saved-file=M check=C
//   round R next=M next-name=S live=M stale=M stale-name=S check=C
//
// (each entry on one line, its fields apart by one space, in this order),
// where N is 16 hexadecimal digits; D is the date with each byte other than
// a digit, a letter or "-" as "%" and two hexadecimal digits; K is "date" or
// "on-or-before"; S is a string's bytes in hexadecimal, or "-" for the empty
// string; M is a file as DEVICE:INODE:SIZE:CHECKSUM, or "-" for none (stale
// only); R is the round's number; C and CHECKSUM are 8 hexadecimal digits.
// Numbers are decimal without leading zeros, hexadecimal digits are lower
// case. C is the CRC-32 of N followed by the entry's text before " check=",
// so that an entry copied in from another journal does not check.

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
  std::string
      saved_folder;        // the saved file's folder path when it is not the log's; empty otherwise
  std::string saved_name;  // the saved file's name in its folder
  FileMark saved_file;     // the saved file as written and synced
  std::string fresh_name;  // the new log's name of the job's own
  FileMark fresh;          // the new log as written before its first round
  friend bool operator==(const JournalJob&, const JournalJob&) = default;
};

// One exchange of the job, written and synced before it is made: the file
// `next`, under the job's own name `next_name`, takes callers' name from
// `live`.
struct JournalRound {
  int number = 0;  // 1, 2, ... in order
  FileMark next;   // the whole file as synced
  std::string next_name;
  // The file that is callers now; size: how many of its bytes `next` holds
  // (its late records start there).
  FileMark live;
  // The file that was callers before `live`, whose bytes up to its size
  // `next` holds too; none in round 1.
  std::optional<FileMark> stale;
  std::string stale_name;  // its name of the job's own; empty in round 1
  friend bool operator==(const JournalRound&, const JournalRound&) = default;
};

// A whole journal: its header, the job, and the rounds in order.
struct Journal {
  std::uint64_t nonce = 0;  // random, made by the job: binds every entry to this journal
  JournalJob job;
  std::vector<JournalRound> rounds;
  friend bool operator==(const Journal&, const Journal&) = default;
};

// The fixed name of the journal in the log's folder.
inline constexpr std::string_view kJournalName = ".logsnip-journal";

// The journal's first entry (its header and the job), as the bytes to
// write: one line. Any job; does not fail.
std::string EncodeJournalStart(std::uint64_t nonce, const JournalJob& job);

// One round's entry, as the bytes to append after the entries before it:
// one line. Any round; does not fail (but ReadJournal takes it only when
// its number is one more than the round before it, 1 for the first).
std::string EncodeJournalRound(std::uint64_t nonce, const JournalRound& round);

// What a journal's bytes say.
struct JournalReading {
  enum class Verdict : std::uint8_t { kChecks, kDoesNotCheck };
  Verdict verdict = Verdict::kDoesNotCheck;
  // kChecks: the header and the rounds whose entries check, in order.
  Journal journal;
  // kChecks: bytes of the entries that check; the rest is a torn tail to
  // cut off before appending.
  std::uint64_t length = 0;
  // kDoesNotCheck: why, for a message ("its first entry does not check", ...).
  std::string why;
};

// Reads a journal: its first entry must check (magic text, version, nonce,
// its own checksum, every field well formed); the round entries after it
// are taken in order while each checks, binds to the same nonce, and is
// numbered one more than the last; the first that does not ends the
// journal there (a write that a crash tore or zero-filled). Pure; any bytes
// are safe. Whatever it takes, EncodeJournalStart and EncodeJournalRound
// give back byte for byte.
JournalReading ReadJournal(std::span<const std::uint8_t> bytes);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_REPLACE_JOURNAL_H_
