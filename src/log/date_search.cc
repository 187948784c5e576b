// SPDX-License-Identifier: MIT
#include "log/date_search.h"

#include "log/date_match.h"

namespace logsnip {

SearchResult SearchForDate(Console& console, StepRunner& steps, RecordFile& callers,
                           int record_count, std::string_view final_date) {
  Screen& screen = console.screen();
  steps.Run(Line::k210, [&] {
    screen.Clear();
    screen.Locate(10, 10, 0);
    screen.PrintLine("Searching for date. Reading record number");
  });
  // Line 220: the index runs from the last record down to 1.
  for (int index = record_count; index >= 1; --index) {
    steps.Run(Line::k230, [&] {
      callers.Read(index);
      screen.Locate(10, 51, 0);
      screen.PrintNumber(index);
    });
    bool abandoned = false;
    steps.Run(Line::k240, [&] {
      std::optional<Key> key = console.PollKey();
      abandoned = key && *key == kBreakKey;
    });
    if (abandoned) return {SearchResult::Outcome::kAbandoned};
    // Line 250: the date test; a match goes on to the split.
    if (RecordHasFinalDate(steps, callers.buffer(), final_date)) {
      return {SearchResult::Outcome::kFound, index};
    }
  }
  steps.Run(Line::k260, [&] {
    screen.Clear();
    console.Bell();
    screen.Locate(10, 10, 0);
    screen.PrintLine("DATE NOT FOUND");
  });
  return {SearchResult::Outcome::kNotFound};
}

}  // namespace logsnip
