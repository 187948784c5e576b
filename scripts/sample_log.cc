// SPDX-License-Identifier: MIT
// Writes a sample CALLERS log to standard output, the same bytes for the
// same arguments. Developer tool; not installed.
//
// Usage: logsnip_sample_log [records [first-date]]   (defaults: 400 12-01-87)
//
// The log covers the days from the first date on, a few calls a day, until
// it holds exactly `records` records of 64 bytes. Each call is a logon
// record, "NAME from CITY on at MM-DD-YY HH:MM", followed by its activity
// record. Among them, as in a log that has been in use for a while:
//  - "     0  0  0", the activity record of a call that ended at once;
//    usually the next call's logon follows it, but a dropped line may write
//    it twice or leave a blank or zero record after it;
//  - blank records (64 spaces) where a record was erased, and short runs of
//    zero records (64 zero bytes) where the log was extended after a crash;
//  - now and then a bad password line, a comment that happens to say
//    "on at", and a caller whose name is so long that the logon record
//    ends inside the date;
//  - days without calls, whose dates the log does not hold.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kRecordLength = 64;

constexpr std::array<std::string_view, 16> kNames = {
    "JOHN SMITH", "MARY JONES", "AL BRADY",    "SUE KLEIN",  "TOM WRIGHT", "ANN LOPEZ",
    "BOB CHEN",   "EVA NOVAK",  "RAY PIERCE",  "DOT HAYES",  "KEN OYAMA",  "LIZ FARRELL",
    "GUS PAPPAS", "JO BECKER",  "NED IVERSON", "PAT O'NEILL"};
constexpr std::array<std::string_view, 10> kCities = {
    "DALLAS TX", "AKRON OH", "TULSA OK", "FRESNO CA", "MACON GA",
    "OGDEN UT",  "ERIE PA",  "WACO TX",  "BANGOR ME", "BOISE ID"};
constexpr std::string_view kLongName = "BARTHOLOMEW VANDERSLOOT-HAMILTON";
constexpr std::string_view kLongCity = "ALBUQUERQUE NM";  // "on at" at 54, the date cut to 5

// A calendar date in the log's MM-DD-YY form; the year has two digits.
struct Date {
  int month = 12;
  int day = 1;
  int year = 87;
};

int DaysInMonth(int month, int year) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

void NextDay(Date& date) {
  if (++date.day <= DaysInMonth(date.month, date.year)) return;
  date.day = 1;
  if (++date.month <= 12) return;
  date.month = 1;
  date.year = (date.year + 1) % 100;
}

// Collects records until the log holds the number asked for.
class LogWriter {
 public:
  explicit LogWriter(long records) : records_(records) {
    bytes_.reserve(static_cast<std::size_t>(records) * kRecordLength);
  }

  bool Full() const { return written_ == records_; }

  // Adds one record: the text cut or padded with blanks to 64 bytes.
  void Put(std::string_view text) {
    if (Full()) return;
    std::string record(text.substr(0, kRecordLength));
    record.resize(kRecordLength, ' ');
    bytes_ += record;
    ++written_;
  }

  // Adds one record of 64 copies of `byte` (a blank or a zero record).
  void PutFiller(char byte) {
    if (Full()) return;
    bytes_.append(kRecordLength, byte);
    ++written_;
  }

  bool WriteTo(std::FILE* out) const {
    return std::fwrite(bytes_.data(), 1, bytes_.size(), out) == bytes_.size() &&
           std::fflush(out) == 0;
  }

 private:
  long records_;
  long written_ = 0;
  std::string bytes_;
};

class SampleLog {
 public:
  SampleLog(LogWriter& log, Date first) : log_(log), date_(first) {}

  void Write() {
    Day();
    while (!log_.Full()) {
      NextDay(date_);
      if (Pick(100) >= 6) Day();  // the system is down about one day in 16
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::string Stamp(int minute_of_day) const {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d", date_.month, date_.day, date_.year,
                  minute_of_day / 60, minute_of_day % 60);
    return text;
  }

  void Day() {
    const int calls = 3 + Pick(5);
    const int spacing = (22 * 60 - 7 * 60) / calls;  // the last call before 23:00
    int minute_of_day = 7 * 60 + Pick(60);
    for (int call = 0; call < calls && !log_.Full(); ++call) {
      Call(minute_of_day);
      minute_of_day += spacing / 2 + Pick(spacing / 2);
    }
  }

  void Call(int minute_of_day) {
    const int odd = Pick(200);
    // Each pick in a statement of its own: the order of the picks, and so
    // the log, must not depend on the compiler.
    const std::string name(kNames[static_cast<std::size_t>(Pick(16))]);
    const std::string city(kCities[static_cast<std::size_t>(Pick(10))]);
    if (odd < 3) {
      log_.Put("*** BAD PASSWORD FOR " + name + ", CALL ENDED " + Stamp(minute_of_day));
      return;
    }
    if (odd < 5) {
      // The logon record ends inside the date, so no final date matches it.
      log_.Put(std::string(kLongName) + " from " + std::string(kLongCity) + " on at " +
               Stamp(minute_of_day));
    } else {
      log_.Put(name + " from " + city + " on at " + Stamp(minute_of_day));
    }
    Activity();
  }

  void Activity() {
    const int kind = Pick(100);
    if (kind < 70) {
      const int read = Pick(12);
      const int left = Pick(3);
      const int files = Pick(4);
      const int minutes = 1 + Pick(58);
      char text[kRecordLength + 1];
      std::snprintf(text, sizeof text, "     Read %d  Left %d  Files %d  Minutes %d", read, left,
                    files, minutes);
      log_.Put(text);
    } else if (kind < 84) {
      log_.Put("     0  0  0");  // kept when the next logon follows, as it mostly does
    } else if (kind < 87) {
      log_.Put("     0  0  0");  // written twice by a dropped line: the first one goes
      log_.Put("     0  0  0");
    } else if (kind < 89) {
      log_.Put("     0  0  0");  // followed by a blank record: both go
      log_.PutFiller(' ');
    } else if (kind < 92) {
      log_.Put("     Read 2  Left 1  Files 0  Minutes 9");
      log_.Put("     Comment: will log on at 9 tonight");
    } else if (kind < 96) {
      log_.Put("     Read 0  Left 0  Files 1  Minutes 4");
      log_.PutFiller(' ');  // an erased record
    } else if (kind < 98) {
      log_.Put("     0  0  0");  // then the log was extended after a crash
      for (int i = 1 + Pick(3); i > 0; --i) log_.PutFiller('\0');
    } else {
      log_.Put("     Read 5  Left 0  Files 0  Minutes 31");
    }
  }

  LogWriter& log_;
  Date date_;
  std::mt19937 random_{1987};
};

bool ParseDate(const char* text, Date& date) {
  char rest = 0;
  return std::sscanf(text, "%2d-%2d-%2d%c", &date.month, &date.day, &date.year, &rest) == 3 &&
         date.month >= 1 && date.month <= 12 && date.year >= 0 && date.day >= 1 &&
         date.day <= DaysInMonth(date.month, date.year);
}

bool ParseCount(const char* text, long& records) {
  char* end = nullptr;
  records = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && records >= 0 && records <= 1000000;
}

}  // namespace

int main(int argc, char** argv) {
  long records = 400;
  Date first;
  if (argc > 3 || (argc > 1 && !ParseCount(argv[1], records)) ||
      (argc > 2 && !ParseDate(argv[2], first))) {
    std::fputs(
        "usage: logsnip_sample_log [records [MM-DD-YY]]\n"
        "  writes a sample CALLERS log of that many 64-byte records (default 400),\n"
        "  its calls starting on that date (default 12-01-87), to standard output\n",
        stderr);
    return 2;
  }
  LogWriter log(records);
  SampleLog(log, first).Write();
  return log.WriteTo(stdout) ? 0 : 1;
}
