// SPDX-License-Identifier: MIT
// The keep rule as one pure function, on a table of records and the
// records after them.
#include "log/keep_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include "support/callers_log.h"

namespace logsnip {
namespace {

using testing::Activity;
using testing::BlankFiller;
using testing::Call;
using testing::Record;
using testing::TripleZero;
using testing::ZeroFiller;

// Turns the text of a sample record into the fixed-size record that the rule takes, for a table of
// cases that each pair a record with the one after it. The text must be at least as long as a
// record, because copy_n reads that many characters whatever the length. Each case then checks two
// answers: whether the record's fate depends on its successor, and whether it is kept.
LogRecord RecordOf(const std::string& text) {
  LogRecord record{};
  std::copy_n(text.begin(), record.size(), record.begin());
  return record;
}

struct KeptCase {
  const char* what;
  std::string record;
  std::optional<std::string> next;  // none: no record after it
  bool judged_by_next;
  bool kept;
};

// GoogleTest finds this by its name and argument type, and shows the case's title in messages
// instead of the raw record.
void PrintTo(const KeptCase& c, std::ostream* out) {
  *out << c.what;
}

class KeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptTest, KeepsWhatTheRuleKeeps) {
  const KeptCase& c = GetParam();
  const LogRecord record = RecordOf(c.record);
  std::optional<LogRecord> next;
  if (c.next) next = RecordOf(*c.next);
  EXPECT_EQ(JudgedByNext(record), c.judged_by_next);
  // A null pointer stands for the end of the log; otherwise the pointer leads into `next`, which
  // outlives the call.
  EXPECT_EQ(Kept(record, next ? &*next : nullptr), c.kept);
}

// Only a triple-zero record depends on what follows: before a call it is kept, while before
// activity, a filler, another triple-zero record or the end it is dropped. The last case shows
// that the zeros outweigh the call text: "on at 12-01-87" would be kept by itself, but with "0  0
// 0" behind it the record is dropped before activity.
INSTANTIATE_TEST_SUITE_P(
    Records, KeptTest,
    ::testing::Values(
        KeptCase{"ABlankFillerIsDropped", BlankFiller(), Call("12-01-87"), false, false},
        KeptCase{"AZeroFillerIsDropped", ZeroFiller(), Call("12-01-87"), false, false},
        KeptCase{"AFillerAtTheEndIsDropped", BlankFiller(), std::nullopt, false, false},
        KeptCase{"ACallIsKept", Call("12-01-87"), BlankFiller(), false, true},
        KeptCase{"ACallAtTheEndIsKept", Call("12-01-87"), std::nullopt, false, true},
        KeptCase{"ActivityIsKept", Activity(), TripleZero(), false, true},
        KeptCase{"ATripleZeroRecordBeforeACallIsKept", TripleZero(), Call("12-01-87"), true, true},
        KeptCase{"ATripleZeroRecordBeforeActivityIsDropped", TripleZero(), Activity(), true, false},
        KeptCase{"ATripleZeroRecordBeforeAFillerIsDropped", TripleZero(), ZeroFiller(), true,
                 false},
        KeptCase{"ATripleZeroRecordBeforeAnotherIsDropped", TripleZero(), TripleZero(), true,
                 false},
        KeptCase{"ATripleZeroRecordAtTheEndIsDropped", TripleZero(), std::nullopt, true, false},
        KeptCase{"ACallHoldingTripleZerosIsJudgedByTheNext",
                 Record("12345 on at 12-01-87   0  0  0"), Activity(), true, false}));

}  // namespace
}  // namespace logsnip
