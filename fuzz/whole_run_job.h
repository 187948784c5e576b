// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_FUZZ_WHOLE_RUN_JOB_H_
#define LOGSNIP_FUZZ_WHOLE_RUN_JOB_H_

// One job of the whole-run fuzzer: the files, the operator's answers, the
// keys and the fault; the saved names it may choose and what each must
// come to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/mem_disk.h"
#include "support/run_model.h"

namespace logsnip::fuzz {

using testing::Bytes;

// The disk call that fails, which one of its kind, and how; `stored` bytes
// of a failing write reach the disk first.
struct FuzzFault {
  DiskCall call;
  int nth;
  ErrorNumber error;
  std::size_t stored = 0;
};

// A key typed during the search or the copies, after `polls` empty polls.
struct FuzzKey {
  int polls;
  std::uint8_t code;  // 3 is Ctrl-C; 0 an arrow key
};

// What a saved name must come to.
enum class NameKind : std::uint8_t {
  kFile,           // names the file `designated` in `dir`: refused when it exists
  kNewCallers,     // names "callers.new": always refused
  kBadAt610,       // a bad name: report 64 at line 610
  kNotReadyAt610,  // a drive without a directory: report 71 at line 610
  kBadAt310,       // passes the probe, cannot be created: report 64 at line 310
  kUnknown,        // any bytes: what it came to is read from the run's end
};

struct FuzzName {
  std::string text;
  NameKind kind = NameKind::kUnknown;
  std::string dir;         // kFile: "." (drives 0, @ and A) or "sub" (drive C)
  std::string designated;  // kFile: the file name
};

struct FuzzJob {
  bool callers_present = true;
  bool new_callers_present = false;  // holds kNewCallersBytes
  bool old_log_present = false;      // holds kOldLogBytes
  Bytes callers;
  std::uint8_t first_key = 'x';
  std::optional<std::string> refused_date;  // typed first, when there is one
  std::string final_date;
  FuzzName name;
  std::vector<FuzzKey> keys;
  std::optional<FuzzFault> fault;
};

// The name typed after a refused saved name; no file of it ever exists.
inline constexpr std::string_view kFallbackName = "fallback.sav";
// What "callers.new" and "old.log" hold when they are there from the start.
inline constexpr std::string_view kNewCallersBytes = "an old new CALLERS file";
inline constexpr std::string_view kOldLogBytes = "an old saved log";

// Picks the saved name: a plain name of letters and digits, a name from
// the tables below, or the input's bytes with control codes moved up.
inline FuzzName ChooseName(std::uint8_t choice, const Bytes& bytes) {
  struct Table {
    std::string_view text;
    NameKind kind;
    std::string_view dir;
    std::string_view designated;
  };
  static constexpr std::array<Table, 26> kTable = {{
      {"callers", NameKind::kFile, ".", "callers"},
      {"CALLERS", NameKind::kFile, ".", "CALLERS"},
      {"callers.", NameKind::kFile, ".", "callers"},
      {"callers   ", NameKind::kFile, ".", "callers"},
      {"old.log", NameKind::kFile, ".", "old.log"},
      {"OLD.LOG", NameKind::kFile, ".", "OLD.LOG"},
      {"a:save.dat", NameKind::kFile, ".", "save.dat"},
      {"c:save.dat", NameKind::kFile, "sub", "save.dat"},
      {"C:CALLERS.NEW", NameKind::kFile, "sub", "CALLERS.NEW"},
      {"ABCDEFGHIJ", NameKind::kFile, ".", "ABCDEFGH.IJ"},
      {"callers.new", NameKind::kNewCallers, "", ""},
      {"Callers.New", NameKind::kNewCallers, "", ""},
      {"a:callers.new", NameKind::kNewCallers, "", ""},
      {"@:CALLERS.NEW", NameKind::kNewCallers, "", ""},
      {"AB:SAVE", NameKind::kBadAt610, "", ""},
      {".dat", NameKind::kBadAt610, "", ""},
      {"A.B.X", NameKind::kBadAt610, "", ""},
      {"LPT1:", NameKind::kBadAt610, "", ""},
      {"Z:SAVE", NameKind::kBadAt610, "", ""},
      {"ABCDEFGHI.TXT", NameKind::kBadAt610, "", ""},
      {"B:SAVE", NameKind::kNotReadyAt610, "", ""},
      {"a/b", NameKind::kBadAt310, "", ""},
      {"", NameKind::kBadAt310, "", ""},
      {"   ", NameKind::kBadAt310, "", ""},
      {"a:", NameKind::kBadAt310, "", ""},
      {"x/", NameKind::kBadAt310, "", ""},
  }};
  FuzzName name;
  const unsigned pick = choice % 8u;
  if (pick <= 2) {
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCZ0123456789";
    auto letter = [&](std::size_t i) {
      return kAlphabet[(i < bytes.size() ? bytes[i] : i) % kAlphabet.size()];
    };
    const std::size_t base = 1 + (choice >> 3) % 8;
    for (std::size_t i = 0; i < base; ++i) name.text += letter(i);
    if (name.text == "sub") name.text += '1';  // a directory of that name exists
    if ((choice & 0x80) != 0) {
      name.text += '.';
      const std::size_t extension = 1 + (choice >> 3) % 3u;
      for (std::size_t i = 0; i < extension; ++i) name.text += letter(8 + i);
    }
    name.kind = NameKind::kFile;
    name.dir = std::string(".");  // built, then moved: g++ 12 warns falsely on = "."
    name.designated = name.text;
  } else if (pick <= 4) {
    const Table& entry = kTable[(choice / 8u + (pick - 3) * 32u) % kTable.size()];
    name.text = entry.text;
    name.kind = entry.kind;
    name.dir = entry.dir;
    name.designated = entry.designated;
  } else {
    for (std::uint8_t byte : bytes) {
      name.text += static_cast<char>(byte < 32 ? byte + 64 : byte == 127 ? '~' : byte);
    }
  }
  return name;
}

// Runs `job` and aborts, telling why on stderr, when its end breaks a rule.
void RunAndCheck(const FuzzJob& job);

}  // namespace logsnip::fuzz

#endif  // LOGSNIP_FUZZ_WHOLE_RUN_JOB_H_
