// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_FUZZ_WHOLE_RUN_EXPECTED_H_
#define LOGSNIP_FUZZ_WHOLE_RUN_EXPECTED_H_

// What a whole run must leave behind, worked out from the rules of the
// search and the split alone, for the whole-run fuzzer: the cut record,
// the records each copy keeps, the output files, and how far a run gets
// before Ctrl-C stops it. Nothing here uses the program's own code.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kRecord = 64;

// A CALLERS log as the split reads it.
class ExpectedSplit {
 public:
  explicit ExpectedSplit(const Bytes& callers) : callers_(callers) {}

  // Records, a partial last one included.
  int Count() const { return static_cast<int>((callers_.size() + kRecord - 1) / kRecord); }

  // Record `number` from 1, zero-filled past the end of the log.
  std::string At(int number) const {
    std::string record(kRecord, '\0');
    const std::size_t start = static_cast<std::size_t>(number - 1) * kRecord;
    for (std::size_t i = 0; i < kRecord && start + i < callers_.size(); ++i) {
      record[i] = static_cast<char>(callers_[start + i]);
    }
    return record;
  }

  // The 0 to 8 characters that start six after the first "on at", or at
  // position 6 when there is none.
  static std::string DateOf(const std::string& record) {
    const std::size_t on_at = record.find("on at");
    const std::size_t from = on_at == std::string::npos ? 5 : on_at + 6;
    return from >= record.size() ? std::string() : record.substr(from, 8);
  }

  // The highest record whose date has the final date's characters 1 to 5
  // and its last two, 0 when there is none.
  int Cut(std::string_view final_date) const {
    auto key = [](std::string_view text) {
      const std::size_t last = text.size() < 2 ? 0 : text.size() - 2;
      return std::string(text.substr(last)) + std::string(text.substr(0, 5));
    };
    for (int number = Count(); number >= 1; --number) {
      if (key(DateOf(At(number))) == key(final_date)) return number;
    }
    return 0;
  }

  // Filler records go; a triple-zero record stays only before an on-at one.
  bool Keeps(int number) const {
    const std::string record = At(number);
    const bool blanks = record.find_first_not_of(' ') == std::string::npos;
    const bool zeros = record.find_first_not_of('\0') == std::string::npos;
    if (blanks || zeros) return false;
    if (record.find("0  0  0") == std::string::npos) return true;
    return At(number + 1).find("on at") != std::string::npos;
  }

  // The output file of the kept records among `first` to `last`: whole
  // 128-byte blocks, an odd count closed by a zero record.
  Bytes Output(int first, int last) const {
    Bytes bytes;
    for (int number = first; number <= last; ++number) {
      if (!Keeps(number)) continue;
      const std::string record = At(number);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    if (bytes.size() % (2 * kRecord) != 0) bytes.resize(bytes.size() + kRecord, 0);
    return bytes;
  }

  // How many records the kept records among `first` to `last` are.
  int KeptCount(int first, int last) const {
    int kept = 0;
    for (int number = first; number <= last; ++number) kept += Keeps(number) ? 1 : 0;
    return kept;
  }

 private:
  const Bytes& callers_;
};

// Whether `actual` is what an output file holds after some of the writes
// that give `full`: its first records, whole, closed to a block by zeros.
inline bool IsWrittenPrefix(const Bytes& actual, const Bytes& full) {
  if (actual.size() % (2 * kRecord) != 0 || actual.size() > full.size()) return false;
  const std::size_t whole = actual.size() / kRecord;
  for (std::size_t records : {whole, whole == 0 ? 0 : whole - 1}) {
    Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(records * kRecord));
    prefix.resize(actual.size(), 0);
    if (prefix == actual) return true;
  }
  return false;
}

}  // namespace logsnip::fuzz

#endif  // LOGSNIP_FUZZ_WHOLE_RUN_EXPECTED_H_
