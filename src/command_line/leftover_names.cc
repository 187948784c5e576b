// SPDX-License-Identifier: MIT
#include "command_line/leftover_names.h"

#include <charconv>

namespace logsnip {
namespace {

// Builds the names of temporary files and recognizes such names again when they are met in a
// folder. Recognition eats a name from the front: the prefix, a process number, then whichever
// tail follows, with each number taken off by one shared helper. A name counts only if nothing is
// left over, so ".logsnip-412-3.tmp" is a leftover of process 412 while ".logsnip-412-3.tmp2" is
// nothing.
constexpr std::string_view kPrefix = ".logsnip-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kOldCallers = "-old-callers-";
constexpr std::string_view kAt = "-at-";
constexpr std::string_view kNewCallers = "-new-callers";

// The whole number at the start of `text` (digits only, no sign, no
// leading zero but for 0 itself), and `text` after it; nothing when it
// does not start with one that fits a `Number`.
template <typename Number = int>
std::optional<Number> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Digits are counted by hand because from_chars would also accept a minus sign. "0" passes,
  // "007" does not.
  if (digits == 0 || (digits > 1 && text[0] == '0')) return std::nullopt;
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
  // A number too large for `Number` ends here, with `text` still untouched.
  if (error != std::errc() || end != text.data() + digits) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

}  // namespace

std::string TemporaryName(int pid, int number) {
  return std::string(kPrefix) + std::to_string(pid) + "-" + std::to_string(number) +
         std::string(kTemporarySuffix);
}

std::optional<Leftover> LeftoverOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const std::optional<int> pid = TakeNumber(name);
  if (!pid || *pid == 0) return std::nullopt;
  // Tested before the plain "-" below, which would take this tail's first character and then fail
  // to find a number.
  if (name.starts_with(kOldCallers)) {
    name.remove_prefix(kOldCallers.size());
    const std::optional<int> records = TakeNumber(name);
    if (!records) return std::nullopt;
    Leftover leftover{Leftover::Kind::kOldCallers, *pid, *records};
    if (name.starts_with(kAt)) {
      name.remove_prefix(kAt.size());
      // Read as 64 bits, since an offset in bytes can exceed an int:
      // "-old-callers-250-at-5000000000" gives 250 records and offset 5000000000.
      leftover.offset = TakeNumber<std::uint64_t>(name);
      if (!leftover.offset) return std::nullopt;
    }
    if (!name.empty()) return std::nullopt;
    return leftover;
  }
  if (name == kNewCallers) return Leftover{Leftover::Kind::kNewCallers, *pid};
  if (!name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  const std::optional<int> number = TakeNumber(name);
  if (!number || name != kTemporarySuffix) return std::nullopt;
  return Leftover{Leftover::Kind::kTemporary, *pid};
}

}  // namespace logsnip
