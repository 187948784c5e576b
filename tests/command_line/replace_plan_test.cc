// SPDX-License-Identifier: MIT
// What a run does with the journal of an unfinished replace, as a table of
// the states that a crash (or a hostile owner of the folder) can leave.
#include "command_line/replace_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace logsnip {
namespace {

using Action = RecoveryPlan::Action;
using Where = NameToRemove::Where;

// Three owners that the rows tell apart: Facts gives callers and the new log to kLogOwner, while
// kRoot is the run's user and owns the saved file.
constexpr std::uint32_t kLogOwner = 1000;
constexpr std::uint32_t kRoot = 0;
// Neither the log's owner nor the run's user, so a file of this owner under one of the job's names
// must stay out of the removal list.
constexpr std::uint32_t kStranger = 2000;

// All marks share device 7, so two files differ by inode, and the removals below repeat that 7.
FileMark Mark(std::uint64_t inode, std::uint64_t size, std::uint32_t checksum) {
  return FileMark{7, inode, size, checksum};
}

// The defaults describe an ordinary file with one link. The checksum of `mark` is not carried
// over: a row that needs callers' content to match or differ sets the checksum facts separately.
NameFacts Names(const FileMark& mark, std::uint32_t owner = kLogOwner) {
  return NameFacts{true, true, mark.device, mark.inode, mark.size, 1, owner};
}

// The log read (inode 10), the saved file (11), the new log (12), the
// second round's file (13).
const FileMark kRead = Mark(10, 6400, 0xA);
const FileMark kSaved = Mark(11, 3200, 0xB);
const FileMark kFresh = Mark(12, 1280, 0xC);
// 1408 is 1280 + 64 + 64: the first new log, plus the 64 bytes by which round 2's journal entry
// shows each of the two older files grown (1280 to 1344, and 6528 to 6592).
const FileMark kSecond = Mark(13, 1408, 0xD);

// The new log's temporary name stands both in the job and in round 1, so one name on disk is seen
// through two facts, `fresh` and `nexts[0]`.
Journal OneRoundJournal() {
  Journal journal;
  journal.nonce = 0x1234;
  journal.job = JournalJob{"12-20-87",  false,  "dec87.log",       "",    kRead, "",
                           "dec87.log", kSaved, ".logsnip-1234-1", kFresh};
  // The file to be replaced is still inode 10, but 128 bytes longer than the 6400 first read:
  // records arrived before the round was journaled.
  journal.rounds.push_back(JournalRound{1, kFresh, ".logsnip-1234-1", Mark(10, 6528, 0), {}, ""});
  return journal;
}

Journal TwoRoundJournal() {
  Journal journal = OneRoundJournal();
  // Round 2 replaces inode 12, which round 1 had made callers, and also records inode 10, by now
  // under round 1's name.
  journal.rounds.push_back(JournalRound{2, kSecond, ".logsnip-1234-2", Mark(12, 1344, 0),
                                        Mark(10, 6592, 0), ".logsnip-1234-1"});
  return journal;
}

// A run with the same options finding the journal of `journal` with callers
// the log it read, nothing exchanged.
RecoveryFacts Facts(const Journal& journal) {
  // The result is self-consistent, so a row states its case by changing a fact or two.
  RecoveryFacts facts;
  facts.journal = journal;
  facts.callers = Names(kRead);
  facts.callers_read_checksum = kRead.checksum;
  facts.saved = Names(kSaved, kRoot);
  facts.fresh = Names(kFresh);
  // `nexts` and `callers_round_checksums` run parallel to the journal's rounds, with round n at
  // index n - 1. The checksums stay default until Exchanged fills one in.
  for (const JournalRound& round : journal.rounds) {
    facts.nexts.push_back(Names(round.next));
    facts.callers_round_checksums.emplace_back();
  }
  facts.log_owner = kLogOwner;
  facts.run_user = kRoot;
  facts.replace = true;
  facts.same_job = true;
  return facts;
}

// Callers is the new log of round `round`, and the file it replaced has
// that round's name.
void Exchanged(RecoveryFacts& facts, int round) {
  // `round` counts from 1 and must be in the journal; 0 would wrap to a huge index.
  const JournalRound& done = facts.journal.rounds[static_cast<std::size_t>(round - 1)];
  facts.callers = Names(done.next);
  facts.callers_round_checksums[static_cast<std::size_t>(round - 1)] = done.next.checksum;
  facts.nexts[static_cast<std::size_t>(round - 1)] = Names(done.live);
  // Round 1's name is also the new log's name, so `fresh` has to change with `nexts[0]`; otherwise
  // one name would show inode 12 in one fact and inode 10 in the other.
  if (round == 1) facts.fresh = Names(done.live);
}

// A removal carries device and inode beside the name, so the expected plan is tied to one file and
// not to whatever bears the name.
const NameToRemove kRemoveFresh{Where::kLogFolder, ".logsnip-1234-1", 7, 12};
const NameToRemove kRemovePublishedFresh{Where::kLogFolder, "callers.new", 7, 12};
const NameToRemove kRemoveSaved{Where::kLogFolder, "dec87.log", 7, 11};
const NameToRemove kRemoveSecond{Where::kLogFolder, ".logsnip-1234-2", 7, 13};
// The same name as in kRemoveFresh, but inode 10 instead of 12: after the first exchange that name
// belongs to the old log.
const NameToRemove kRemoveFirstStale{Where::kLogFolder, ".logsnip-1234-1", 7, 10};

struct Case {
  const char* state;
  Journal journal;
  // Applied to the result of Facts; null leaves those facts as they are.
  std::function<void(RecoveryFacts&)> change;
  Action action;
  int round = 0;
  std::vector<NameToRemove> remove;
  bool drain_stale = false;
  bool job_is_this_run = false;
};

// A row that undoes the job, removing `remove`.
Case Back(const char* state, Journal journal, std::function<void(RecoveryFacts&)> change,
          std::vector<NameToRemove> remove) {
  return Case{
      state, std::move(journal), std::move(change), Action::kRollBack, 0, std::move(remove), false,
      false};
}
// A row that finishes the job from round `round`.
Case Forward(const char* state, Journal journal, std::function<void(RecoveryFacts&)> change,
             int round, std::vector<NameToRemove> remove, bool drain_stale, bool job_is_this_run) {
  return Case{state, std::move(journal), std::move(change), Action::kRollForward,
              round, std::move(remove),  drain_stale,       job_is_this_run};
}
// A row that touches nothing but the journal.
Case Other(const char* state, Journal journal, std::function<void(RecoveryFacts&)> change,
           Action action) {
  return Case{state, std::move(journal), std::move(change), action, 0, {}, false, false};
}

class PlanRecoveryTest : public testing::TestWithParam<Case> {};

TEST_P(PlanRecoveryTest, Decides) {
  const Case& row = GetParam();
  RecoveryFacts facts = Facts(row.journal);
  // The check is needed because calling an empty std::function throws.
  if (row.change) row.change(facts);
  const RecoveryPlan plan = PlanRecovery(facts);
  EXPECT_EQ(plan.action, row.action) << row.state << ": " << plan.why;
  EXPECT_EQ(plan.remove, row.remove) << row.state;
  // The round and both flags are compared for a roll-forward alone; in other rows they are
  // placeholders.
  if (row.action == Action::kRollForward) {
    EXPECT_EQ(plan.round, row.round) << row.state;
    EXPECT_EQ(plan.drain_stale, row.drain_stale) << row.state;
    EXPECT_EQ(plan.job_is_this_run, row.job_is_this_run) << row.state;
  }
  if (row.action == Action::kMoveAside) {
    EXPECT_FALSE(plan.why.empty()) << row.state;
  }
}

// Has to stay below the marks: constants at file scope are initialised from top to bottom, and
// OneRoundJournal copies kRead, kSaved and kFresh.
const Journal kNoRound = [] {
  Journal journal = OneRoundJournal();
  journal.rounds.clear();
  return journal;
}();

// In the roll-back rows an output that no longer fits (inode 99, a second link, a stranger's, not
// ordinary) drops out of the removals, while the other output is still removed.
INSTANTIATE_TEST_SUITE_P(
    States, PlanRecoveryTest,
    testing::Values(
        // Before any exchange: undone, whatever came of the names.
        Back("journal only, both outputs named", kNoRound, nullptr, {kRemoveFresh, kRemoveSaved}),
        Back("journal only, the names lost in the crash", kNoRound,
             [](RecoveryFacts& f) {
               // Empty facts stand for a name that is not there. The plan is still a roll-back,
               // with nothing to remove.
               f.fresh = {};
               f.saved = {};
             },
             {}),
        Back("round 1 journaled, the exchange not made", OneRoundJournal(), nullptr,
             {kRemoveFresh, kRemoveSaved}),
        Back("a saved file of another", kNoRound,
             [](RecoveryFacts& f) { f.saved = Names(Mark(99, 1, 1), kLogOwner); }, {kRemoveFresh}),
        Back("a saved file with a second link", kNoRound,
             [](RecoveryFacts& f) { f.saved.links = 2; }, {kRemoveFresh}),
        Back("a new log of a stranger", kNoRound,
             [](RecoveryFacts& f) { f.fresh.owner = kStranger; }, {kRemoveSaved}),
        Back("a link where the new log was", kNoRound,
             [](RecoveryFacts& f) { f.fresh.ordinary = false; }, {kRemoveSaved}),
        Other(
            "a run without --replace", kNoRound, [](RecoveryFacts& f) { f.replace = false; },
            Action::kRefuse),
        // After an exchange: finished.
        Forward(
            "round 1 exchanged", OneRoundJournal(), [](RecoveryFacts& f) { Exchanged(f, 1); }, 1,
            {}, true, true),
        Forward(
            "round 1 exchanged, another job's run", OneRoundJournal(),
            [](RecoveryFacts& f) {
              Exchanged(f, 1);
              // Another job's options do not stop the finishing; they change job_is_this_run and
              // nothing else.
              f.same_job = false;
            },
            1, {}, true, false),
        Forward(
            "round 1 exchanged, its old log gone", OneRoundJournal(),
            [](RecoveryFacts& f) {
              Exchanged(f, 1);
              // Must follow Exchanged, which writes this entry. With the old log gone there is
              // nothing to drain.
              f.nexts[0] = {};
            },
            1, {}, false, true),
        Forward(
            "round 1 exchanged, another file under its name", OneRoundJournal(),
            [](RecoveryFacts& f) {
              Exchanged(f, 1);
              // Inode 99 is not the recorded inode 10, so the file is neither drained nor removed.
              f.nexts[0] = Names(Mark(99, 64, 0));
            },
            1, {}, false, true),
        Forward(
            "round 2 journaled, not exchanged", TwoRoundJournal(),
            [](RecoveryFacts& f) { Exchanged(f, 1); }, 1, {kRemoveSecond}, true, true),
        Forward(
            "round 2 exchanged", TwoRoundJournal(),
            [](RecoveryFacts& f) {
              // Replayed in order: callers becomes inode 12, then 13, and round 1's name keeps
              // inode 10, which is the file to remove.
              Exchanged(f, 1);
              Exchanged(f, 2);
            },
            2, {kRemoveFirstStale}, true, true),
        Other(
            "round 1 exchanged, a run without --replace", OneRoundJournal(),
            [](RecoveryFacts& f) {
              Exchanged(f, 1);
              f.replace = false;
            },
            Action::kRefuse),
        // What does not check is moved aside and nothing touched.
        Other(
            "callers is another file", OneRoundJournal(),
            [](RecoveryFacts& f) { f.callers = Names(Mark(99, 6400, 0)); }, Action::kMoveAside),
        Other(
            "callers was rewritten", kNoRound,
            [](RecoveryFacts& f) { f.callers_read_checksum = 0xBAD; }, Action::kMoveAside),
        Other(
            "callers is shorter than the log read", kNoRound,
            [](RecoveryFacts& f) { f.callers_read_checksum.reset(); }, Action::kMoveAside),
        Other(
            "the new log in callers was rewritten", OneRoundJournal(),
            [](RecoveryFacts& f) {
              Exchanged(f, 1);
              // Inode and size still match round 1's new log, so the checksum alone decides this
              // row.
              f.callers_round_checksums[0] = 0xBAD;
            },
            Action::kMoveAside),
        Other(
            "callers is a symbolic link", kNoRound,
            [](RecoveryFacts& f) { f.callers.ordinary = false; }, Action::kMoveAside),
        Other(
            "callers is gone", kNoRound, [](RecoveryFacts& f) { f.callers = {}; },
            Action::kMoveAside),
        Other("the log read is callers, yet a second round is recorded", TwoRoundJournal(), nullptr,
              Action::kMoveAside),
        Other(
            "a plain run and a journal that does not check", OneRoundJournal(),
            [](RecoveryFacts& f) {
              // Without --replace a sound journal gives kRefuse; here callers does not match
              // either, and moving aside wins.
              f.replace = false;
              f.callers = Names(Mark(99, 6400, 0));
            },
            Action::kMoveAside)),
    [](const testing::TestParamInfo<Case>& row) {
      std::string name;
      for (const char* c = row.param.state; *c != '\0'; ++c) {
        // GoogleTest takes letters, digits and underscores in these names and wants them unique,
        // so two states may not differ in spaces or punctuation alone. The cast matters because
        // std::isalnum is undefined for negative values.
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
      }
      return name;
    });

}  // namespace
}  // namespace logsnip
