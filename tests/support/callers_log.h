// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_CALLERS_LOG_H_
#define LOGSNIP_TESTS_SUPPORT_CALLERS_LOG_H_

// Builds CALLERS logs and the files the split should make of them, for the
// tests, the fuzz targets and the benchmarks. Header-only, so that every
// one of them can use it without a library.

#include <cstddef>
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
// A call: an on-at record of `date` (MM-DD-YY) at `time` (HH:MM).
inline std::string Call(std::string_view date, std::string_view who = "JOHN SMITH from AKRON OH",
                        std::string_view time = "21:04") {
  std::string text(who);
  text.append(" on at ").append(date).append(" ").append(time);
  return Record(text);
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

// A realistic log and where it is cut.
struct RealisticLog {
  Bytes bytes;  // records * 64 bytes
  int records = 0;
  std::string final_date;  // the date of the record in the middle
  int cut_record = 0;      // the last record of that date
};

// A log of `records` records, the same for the same count: days of three to
// five calls from 12-01-87 on (30 days a month, twelve months a year), each
// call an on-at record and an activity record, now and then a triple-zero
// activity record and a blank filler record. It is cut at the date of the
// middle record, or of the nearest call before it.
inline RealisticLog MakeRealisticLog(int records) {
  RealisticLog log;
  log.records = records;
  std::vector<std::string> dates;  // of each record, "" when it is no call
  int month = 12;
  int day = 1;
  int year = 87;
  unsigned seed = 1987;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto two_digits = [](int value) {
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
  };
  auto put = [&log, &dates](const std::string& record, const std::string& date) {
    log.bytes.insert(log.bytes.end(), record.begin(), record.end());
    dates.push_back(date);
  };
  auto full = [&] { return static_cast<int>(dates.size()) >= records; };
  while (!full()) {
    const std::string date = two_digits(month) + "-" + two_digits(day) + "-" + two_digits(year);
    const unsigned calls = 3 + next(3);
    for (unsigned call = 0; call < calls && !full(); ++call) {
      const std::string time =
          two_digits(static_cast<int>(8 + call * 2)) + ":" + two_digits(static_cast<int>(next(60)));
      put(Call(date, "JOHN SMITH from AKRON OH", time), date);
      if (full()) break;
      if (next(10) == 0) {
        put(TripleZero(), "");
      } else {
        put(Activity(static_cast<int>(next(9))), "");
      }
      if (next(25) == 0 && !full()) put(BlankFiller(), "");
    }
    if (++day > 30) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  std::size_t middle = static_cast<std::size_t>(records / 2);
  while (middle > 0 && dates[middle].empty()) --middle;
  log.final_date = dates[middle];
  for (std::size_t i = 0; i < dates.size(); ++i) {
    if (dates[i] == log.final_date) log.cut_record = static_cast<int>(i) + 1;
  }
  return log;
}

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_CALLERS_LOG_H_
