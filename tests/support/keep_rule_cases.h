// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_KEEP_RULE_CASES_H_
#define LOGSNIP_TESTS_SUPPORT_KEEP_RULE_CASES_H_

// One table of logs for the rule of which records the split keeps, run by
// the whole-run unit tests over the in-memory disk and by the end-to-end
// tests over real files. Every log is cut at the final date 12-01-87.

#include <ostream>
#include <string>
#include <vector>

#include "support/callers_log.h"

namespace logsnip::testing {

struct KeepCase {
  const char* what;  // the case's name in test names
  std::vector<std::string> log;
  int cut;                 // 0-based index of the cut record
  std::vector<int> saved;  // 0-based indexes of the records each file holds
  std::vector<int> new_callers;
};

// Prints the case's name, for test messages.
inline void PrintTo(const KeepCase& c, std::ostream* out) {
  *out << c.what;
}

// The records of `log` at `indexes`, in order.
inline std::vector<std::string> Pick(const std::vector<std::string>& log,
                                     const std::vector<int>& indexes) {
  std::vector<std::string> records;
  for (int index : indexes) records.push_back(log[static_cast<std::size_t>(index)]);
  return records;
}

// The logs, each with what the split must make of it.
inline std::vector<KeepCase> KeepRuleCases() {
  const std::string kCallAndTripleZero = Record("12345 on at 12-01-87   0  0  0");
  return {
      {"FillersOfBlanksAndOfZerosAreDropped",
       {Call("12-01-87"), BlankFiller(), ZeroFiller(), Call("12-01-87"), BlankFiller(),
        Call("12-02-87"), ZeroFiller(), Activity()},
       3,
       {0, 3},
       {5, 7}},
      {"ATripleZeroRecordBeforeACallIsKept",
       {Call("12-01-87"), TripleZero(), Call("12-01-87"), TripleZero(), Call("12-02-87")},
       2,
       {0, 1, 2},
       {3, 4}},
      {"ATripleZeroRecordBeforeAFillerIsDropped",
       {Call("12-01-87"), TripleZero(), BlankFiller(), TripleZero(), ZeroFiller(), Call("12-01-87"),
        TripleZero(), BlankFiller(), Call("12-02-87")},
       5,
       {0, 5},
       {8}},
      {"ATripleZeroRecordBeforeFillersOfBlanksAndOfZerosIsDropped",
       {Call("12-01-87"), TripleZero(), BlankFiller(), TripleZero(), ZeroFiller(),
        Call("12-02-87")},
       0,
       {0},
       {5}},
      {"ATripleZeroRecordBeforeAnotherIsDropped",
       {Call("12-01-87"), TripleZero(), TripleZero(), Call("12-01-87"), Call("12-02-87"),
        TripleZero(), TripleZero(), TripleZero(), Activity()},
       3,
       {0, 2, 3},
       {4, 8}},
      {"ATripleZeroRecordBeforeAnotherBeforeACall",
       {Call("12-01-87"), TripleZero(), TripleZero(), Call("12-02-87")},
       0,
       {0},
       {2, 3}},
      {"ATripleZeroRecordBeforeAnOrdinaryRecordIsDropped",
       {Call("12-01-87"), TripleZero(), Activity(), Call("12-01-87"), Call("12-02-87")},
       3,
       {0, 2, 3},
       {4}},
      {"ATripleZeroRecordAsTheLastRecordIsDropped",
       {Call("12-01-87"), Activity(), Call("12-02-87"), TripleZero()},
       0,
       {0},
       {1, 2}},
      {"ATripleZeroRecordThatIsAlsoACallIsATripleZeroRecord",
       {Call("12-01-87"), Call("12-02-87"), Record("X on at 12-09-87 0  0  0"), Activity()},
       0,
       {0},
       {1, 3}},
      {"ATripleZeroCutRecordLooksAheadIntoTheNewFilesRange",
       {Call("12-01-87"), kCallAndTripleZero, Call("12-02-87")},
       1,
       {0, 1},
       {2}},
      {"ATripleZeroCutRecordBeforeAnOrdinaryRecordIsDropped",
       {Call("12-01-87"), kCallAndTripleZero, Activity(), Call("12-02-87")},
       1,
       {0},
       {2, 3}},
      {"CutAtTheLastRecordLeavesTheNewFileEmpty",
       {Call("11-30-87"), Activity(), Call("12-01-87")},
       2,
       {0, 1, 2},
       {}},
      {"CutAtRecord1",
       {Call("12-01-87"), Call("12-02-87"), Activity(), Call("12-03-87")},
       0,
       {0},
       {1, 2, 3}},
      {"CutAtRecord1OfThreeCalls",
       {Call("12-01-87"), Call("12-02-87"), Call("12-03-87")},
       0,
       {0},
       {1, 2}},
      // Odd kept counts end in a zero record, even ones do not.
      {"FiveKeptAndFourKept",
       {Call("12-01-87"), Activity(), Call("12-01-87"), Activity(), Call("12-01-87"),
        Call("12-02-87"), Activity(), Call("12-02-87"), Activity()},
       4,
       {0, 1, 2, 3, 4},
       {5, 6, 7, 8}},
      {"FiveKeptAndTwoKept",
       {Call("12-01-87"), Call("12-01-87"), Call("12-01-87"), Call("12-01-87"), Call("12-01-87"),
        Call("12-02-87"), Call("12-02-87")},
       4,
       {0, 1, 2, 3, 4},
       {5, 6}},
      {"FourKeptAndThreeKept",
       {Call("12-01-87"), Activity(), Activity(5), Call("12-01-87"), Call("12-02-87"), Activity(),
        Call("12-02-87")},
       3,
       {0, 1, 2, 3},
       {4, 5, 6}},
      {"ThreeKeptAndFourKept",
       {Call("12-01-87"), Activity(), Call("12-01-87"), Call("12-02-87"), Activity(),
        Call("12-02-87"), Activity()},
       2,
       {0, 1, 2},
       {3, 4, 5, 6}},
  };
}

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_KEEP_RULE_CASES_H_
