// SPDX-License-Identifier: MIT
#include "command_line/replace_plan.h"

#include <cstddef>

#include "log/callers_names.h"

namespace logsnip {
namespace {

bool Is(const NameFacts& name, const FileMark& mark) {
  return name.present && name.device == mark.device && name.inode == mark.inode;
}

// Whether a recovery may remove `name` as the file `mark`: it is that
// file, an ordinary one of one link, of the log's owner or the run's user.
bool Removable(const NameFacts& name, const FileMark& mark, const RecoveryFacts& facts) {
  return Is(name, mark) && name.ordinary && name.links == 1 &&
         (name.owner == facts.log_owner || name.owner == facts.run_user);
}

void RemoveIfOurs(const NameFacts& name, const FileMark& mark, const std::string& text,
                  NameToRemove::Where where, const RecoveryFacts& facts, RecoveryPlan& plan) {
  if (Removable(name, mark, facts)) {
    plan.remove.push_back(NameToRemove{where, text, mark.device, mark.inode});
  }
}

RecoveryPlan MoveAside(std::string why) {
  RecoveryPlan plan;
  plan.action = RecoveryPlan::Action::kMoveAside;
  plan.why = std::move(why);
  return plan;
}

}  // namespace

RecoveryPlan PlanRecovery(const RecoveryFacts& facts) {
  const Journal& journal = facts.journal;
  const std::vector<JournalRound>& rounds = journal.rounds;
  if (facts.nexts.size() != rounds.size() ||
      facts.callers_round_checksums.size() != rounds.size()) {
    return MoveAside("the names it speaks of could not all be examined");
  }
  if (!facts.callers.present || !facts.callers.ordinary) {
    return MoveAside("callers is no ordinary file");
  }
  // The last round whose exchange took effect: callers is its new log.
  int effective = 0;
  for (std::size_t index = rounds.size(); index > 0; --index) {
    if (Is(facts.callers, rounds[index - 1].next)) {
      effective = static_cast<int>(index);
      break;
    }
  }
  RecoveryPlan plan;
  if (effective == 0) {
    if (!Is(facts.callers, journal.job.callers)) {
      return MoveAside("callers is neither the log it read nor one it made");
    }
    if (facts.callers_read_checksum != journal.job.callers.checksum) {
      return MoveAside("callers no longer begins with the records it read");
    }
    if (rounds.size() > 1) {
      return MoveAside("callers is the log it read, yet it records later rounds");
    }
    if (!facts.replace) {
      plan.action = RecoveryPlan::Action::kRefuse;
      return plan;
    }
    plan.action = RecoveryPlan::Action::kRollBack;
    RemoveIfOurs(facts.fresh, journal.job.fresh, journal.job.fresh_name,
                 NameToRemove::Where::kLogFolder, facts, plan);
    RemoveIfOurs(facts.fresh_published, journal.job.fresh, std::string(kNewCallersName),
                 NameToRemove::Where::kLogFolder, facts, plan);
    RemoveIfOurs(facts.saved, journal.job.saved_file, journal.job.saved_name,
                 journal.job.saved_folder.empty() ? NameToRemove::Where::kLogFolder
                                                  : NameToRemove::Where::kSavedFolder,
                 facts, plan);
    return plan;
  }
  const JournalRound& round = rounds[static_cast<std::size_t>(effective - 1)];
  if (facts.callers_round_checksums[static_cast<std::size_t>(effective - 1)] !=
      round.next.checksum) {
    return MoveAside("callers no longer begins with the log it made");
  }
  if (!facts.replace) {
    plan.action = RecoveryPlan::Action::kRefuse;
    return plan;
  }
  plan.action = RecoveryPlan::Action::kRollForward;
  plan.round = effective;
  plan.job_is_this_run = facts.same_job;
  // The new log of a round journaled after it, which never took callers'
  // name.
  if (static_cast<std::size_t>(effective) < rounds.size()) {
    const JournalRound& later = rounds[static_cast<std::size_t>(effective)];
    RemoveIfOurs(facts.nexts[static_cast<std::size_t>(effective)], later.next, later.next_name,
                 NameToRemove::Where::kLogFolder, facts, plan);
  }
  // The file drained into callers by this round already.
  if (effective > 1 && round.stale) {
    RemoveIfOurs(facts.nexts[static_cast<std::size_t>(effective - 2)], *round.stale,
                 round.stale_name, NameToRemove::Where::kLogFolder, facts, plan);
  }
  // The file that was callers before this round's exchange, under the
  // name that the new log had: its late records are yet to move.
  const NameFacts& stale = facts.nexts[static_cast<std::size_t>(effective - 1)];
  plan.drain_stale = Removable(stale, round.live, facts);
  return plan;
}

}  // namespace logsnip
