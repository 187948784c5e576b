// Writes a sample CALLERS log to standard output: calls of several days,
// each an "on at" record and an activity record, with triple-zero activity
// records and filler records among them, like a real log.
//
// Usage: logsnip_sample_log [records [first-date]]   (defaults: 400 12-01-87)

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>

namespace {

constexpr std::size_t kRecordLength = 64;

constexpr std::array<const char*, 8> kNames = {"JOHN SMITH", "MARY JONES", "AL BRADY", "SUE KLEIN",
                                               "TOM WRIGHT", "ANN LOPEZ",  "BOB CHEN", "EVA NOVAK"};
constexpr std::array<const char*, 6> kCities = {"DALLAS TX", "AKRON OH", "TULSA OK",
                                                "FRESNO CA", "MACON GA", "OGDEN UT"};

void PutRecord(std::string text) {
  text.resize(kRecordLength, ' ');
  std::cout.write(text.data(), static_cast<std::streamsize>(kRecordLength));
}

int DaysInMonth(int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 400;
  int month = 12, day = 1, year = 87;
  if (argc > 2 && std::sscanf(argv[2], "%d-%d-%d", &month, &day, &year) != 3) {
    std::cerr << "logsnip_sample_log: the first date must read MM-DD-YY\n";
    return 2;
  }
  if (records < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month)) {
    std::cerr << "logsnip_sample_log: usage: logsnip_sample_log [records [MM-DD-YY]]\n";
    return 2;
  }
  std::mt19937 random(1987);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  long written = 0;
  int calls_today = 0;
  int calls_per_day = 3 + pick(3);
  int minute_of_day = 8 * 60;
  while (written < records) {
    if (calls_today == calls_per_day) {
      calls_today = 0;
      calls_per_day = 3 + pick(3);
      minute_of_day = 8 * 60;
      if (++day > DaysInMonth(month)) {
        day = 1;
        if (++month > 12) {
          month = 1;
          year = (year + 1) % 100;
        }
      }
    }
    ++calls_today;
    minute_of_day += 10 + pick(170);
    char line[kRecordLength + 1];
    std::snprintf(line, sizeof line, "%s from %s on at %02d-%02d-%02d %02d:%02d",
                  kNames[static_cast<std::size_t>(pick(8))],
                  kCities[static_cast<std::size_t>(pick(6))], month, day, year,
                  minute_of_day / 60 % 24, minute_of_day % 60);
    PutRecord(line);
    if (++written == records) break;
    const int kind = pick(10);
    if (kind < 6) {
      std::snprintf(line, sizeof line, "     Msgs %d  Files %d  Minutes %d", pick(9), pick(4),
                    1 + pick(58));
      PutRecord(line);
    } else if (kind < 8) {
      PutRecord("     0  0  0");  // a call with no activity
    } else if (kind < 9) {
      PutRecord(std::string(kRecordLength, ' '));
    } else {
      PutRecord(std::string(kRecordLength, '\0'));
    }
    ++written;
  }
  return std::cout.good() ? 0 : 1;
}
