// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_REPLACE_PLAN_H_
#define LOGSNIP_COMMAND_LINE_REPLACE_PLAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/replace_journal.h"

namespace logsnip {

// What one name of a folder is now, as a run under the folder's lock
// finds it (a symbolic link itself, never what it points to).
struct NameFacts {
  bool present = false;
  bool ordinary = false;  // an ordinary file, not a link or anything else
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::uint64_t links = 0;
  std::uint32_t owner = 0;

  friend bool operator==(const NameFacts&, const NameFacts&) = default;
};

// Everything a run knows when it finds a journal that checks: the journal,
// what the names it speaks of are now, and what the run is.
struct RecoveryFacts {
  Journal journal;
  NameFacts callers;
  // The checksum of callers' first bytes, as many as the journal's log had
  // when read (`job.callers.size`), where callers is that long; nothing
  // otherwise.
  std::optional<std::uint32_t> callers_read_checksum;
  // For each round, the checksum of callers' first `next.size` bytes,
  // where callers is that long.
  std::vector<std::optional<std::uint32_t>> callers_round_checksums;
  NameFacts saved;               // the journal's saved name in its folder
  NameFacts fresh;               // the journal's first new log's name
  NameFacts fresh_published;     // callers.new, which a refused replace gives it
  std::vector<NameFacts> nexts;  // each round's next_name
  // The users whose files a recovery may remove a name of: the log's
  // owner and the user the run is.
  std::uint32_t log_owner = 0;
  std::uint32_t run_user = 0;
  // The run.
  bool replace = false;   // --replace
  bool same_job = false;  // the same date, kind of date, saved name and folder
};

// A name that a recovery removes, and the file it must name for that.
struct NameToRemove {
  enum class Where : std::uint8_t { kLogFolder, kSavedFolder };
  Where where = Where::kLogFolder;
  std::string name;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const NameToRemove&, const NameToRemove&) = default;
};

// What a run does with a journal that an earlier run left.
struct RecoveryPlan {
  enum class Action : std::uint8_t {
    // No exchange took effect: callers is the log that the journal's job
    // read. `remove` names go, then the journal; callers stays as it is.
    kRollBack,
    // The exchange of round `round` took effect: callers is the new log
    // that round made. `remove` names go (files of rounds that came to
    // nothing, and a stale file drained already); then, where
    // `drain_stale`, the late records of the stale file (that round's
    // `live`, under its `next_name`) are moved into callers in rounds as
    // the job would have; then the journal goes.
    kRollForward,
    // The journal does not check against the files: it is moved aside
    // under a name of its own, and nothing else is touched.
    kMoveAside,
    // A run without --replace: nothing is touched while a replace is
    // unfinished; it ends with status 5 and names the command that
    // finishes it.
    kRefuse,
  };
  Action action = Action::kMoveAside;
  int round = 0;  // kRollForward: the round whose exchange took effect
  std::vector<NameToRemove> remove;
  bool drain_stale = false;
  // The job finished is this run's own, so that finishing it is all the run
  // does (kRollForward).
  bool job_is_this_run = false;
  std::string why;  // kMoveAside: why the journal does not check
};

// The decision, from the facts alone. Names are removed only where they
// name the file the journal says, an ordinary file of one link that
// belongs to the log's owner or to the run's user; a name that names
// anything else is left alone (and, where callers is concerned, the
// journal does not check).
RecoveryPlan PlanRecovery(const RecoveryFacts& facts);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_REPLACE_PLAN_H_
