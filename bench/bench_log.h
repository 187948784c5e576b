// SPDX-License-Identifier: MIT
// A realistic CALLERS log for the benchmarks, built in memory: days of three
// to five calls, each an "on at" record and an activity record, with now and
// then a triple-zero activity record and a blank filler record, and a final
// date near the middle.
#ifndef LOGSNIP_BENCH_BENCH_LOG_H_
#define LOGSNIP_BENCH_BENCH_LOG_H_

#include <cstdint>
#include <string>
#include <vector>

namespace logsnip::bench {

struct BenchLog {
  std::vector<std::uint8_t> bytes;  // records * 64 bytes
  int records = 0;
  std::string final_date;  // the date of the record in the middle
  int cut_record = 0;      // the last record of that date
};

inline std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// A log of `records` records whose days start at 12-01-87 and run on for as
// long as needed (30 days a month, twelve months a year).
inline BenchLog MakeBenchLog(int records) {
  BenchLog log;
  log.records = records;
  std::vector<std::string> dates;
  int month = 12, day = 1, year = 87;
  unsigned seed = 1987;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto put = [&log, &dates](std::string text, const std::string& date) {
    text.resize(64, ' ');
    log.bytes.insert(log.bytes.end(), text.begin(), text.end());
    dates.push_back(date);
  };
  while (static_cast<int>(dates.size()) < records) {
    const std::string date = TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year % 100);
    const unsigned calls = 3 + next(3);
    for (unsigned call = 0; call < calls && static_cast<int>(dates.size()) < records; ++call) {
      const std::string time =
          TwoDigits(static_cast<int>(8 + call * 2)) + ":" + TwoDigits(static_cast<int>(next(60)));
      put("JOHN SMITH from AKRON OH on at " + date + " " + time, date);
      if (static_cast<int>(dates.size()) == records) break;
      if (next(10) == 0) {
        put("     0  0  0", "");
      } else {
        put("     Msgs " + std::to_string(next(9)) + "  Files 1  Minutes 12", "");
      }
      if (next(25) == 0 && static_cast<int>(dates.size()) < records) put("", "");
    }
    if (++day > 30) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  // The middle record's day, or the nearest call day before it.
  int middle = records / 2;
  while (middle > 0 && dates[static_cast<std::size_t>(middle)].empty()) --middle;
  log.final_date = dates[static_cast<std::size_t>(middle)];
  for (int i = 0; i < records; ++i) {
    if (dates[static_cast<std::size_t>(i)] == log.final_date) log.cut_record = i + 1;
  }
  return log;
}

}  // namespace logsnip::bench

#endif  // LOGSNIP_BENCH_BENCH_LOG_H_
