// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_CALLERS_LOG_H_
#define LOGSNIP_TESTS_SUPPORT_CALLERS_LOG_H_

// Builds CALLERS logs and the files the split should make of them, for
// tests. Header-only, so that the end-to-end tests can use it too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kRecordBytes = 64;

// One record: `text` padded with blanks (or cut) to 64 bytes.
inline std::string Record(std::string_view text) {
  std::string record(text.substr(0, kRecordBytes));
  record.resize(kRecordBytes, ' ');
  return record;
}
// A call: an on-at record of `date` (MM-DD-YY).
inline std::string Call(std::string_view date, std::string_view who = "JOHN SMITH from AKRON OH") {
  return Record(std::string(who) + " on at " + std::string(date) + " 21:04");
}
inline std::string Activity(int messages = 3) {
  return Record("     Msgs " + std::to_string(messages) + "  Files 1  Minutes 12");
}
inline std::string TripleZero() {
  return Record("     0  0  0");
}
inline std::string BlankFiller() {
  return std::string(kRecordBytes, ' ');
}
inline std::string ZeroFiller() {
  return std::string(kRecordBytes, '\0');
}

// The bytes of a file holding `records` one after another.
inline Bytes Join(const std::vector<std::string>& records) {
  Bytes bytes;
  for (const std::string& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}
// The bytes of an output file holding `records`: written in 128-byte blocks,
// so an odd count ends with 64 zero bytes.
inline Bytes OutputFile(const std::vector<std::string>& records) {
  Bytes bytes = Join(records);
  if (records.size() % 2 == 1) bytes.resize(bytes.size() + kRecordBytes, 0);
  return bytes;
}

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_CALLERS_LOG_H_
