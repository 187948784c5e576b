// SPDX-License-Identifier: MIT
// The names of the job's own files: what each says, and the names that are
// none of them, which a later run leaves alone.
#include "command_line/leftover_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace logsnip {
namespace {

TEST(LeftoverNamesTest, EachNameSaysWhatItIsAndWhoseItIs) {
  struct Case {
    std::string name;
    std::optional<Leftover> leftover;
  };
  using Kind = Leftover::Kind;
  const std::vector<Case> cases = {
      {TemporaryName(4242, 2), Leftover{Kind::kTemporary, 4242}},
      {".logsnip-4242-old-callers-30000", Leftover{Kind::kOldCallers, 4242, 30000}},
      {".logsnip-4242-old-callers-0-at-1920", Leftover{Kind::kOldCallers, 4242, 0, 1920}},
      {".logsnip-4242-new-callers", Leftover{Kind::kNewCallers, 4242}},
      {".logsnip-4242-2.tmp", Leftover{Kind::kTemporary, 4242}},
      {".logsnip-0-1.tmp", std::nullopt},  // no process has number 0
      {".logsnip-042-1.tmp", std::nullopt},
      {".logsnip-4242-1.tmpx", std::nullopt},
      {".logsnip-4242-.tmp", std::nullopt},
      {".logsnip--1-1.tmp", std::nullopt},
      {".logsnip-99999999999-1.tmp", std::nullopt},  // past any process number
      {".logsnip-4242-old-callers-", std::nullopt},
      {".logsnip-4242-old-callers-12-at-", std::nullopt},
      {".logsnip-4242-old-callers-12x", std::nullopt},
      {".logsnip-4242-new-callers-1", std::nullopt},
      {".logsnip-4242-new-callersx", std::nullopt},
      {"logsnip-4242-1.tmp", std::nullopt},
      {"callers", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Leftover> leftover = LeftoverOf(c.name);
    ASSERT_EQ(leftover.has_value(), c.leftover.has_value());
    if (!leftover) continue;
    EXPECT_EQ(leftover->kind, c.leftover->kind);
    EXPECT_EQ(leftover->pid, c.leftover->pid);
    EXPECT_EQ(leftover->records, c.leftover->records);
    EXPECT_EQ(leftover->offset, c.leftover->offset);
  }
}

}  // namespace
}  // namespace logsnip
