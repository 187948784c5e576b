// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_REPLACE_ROUNDS_H_
#define LOGSNIP_COMMAND_LINE_REPLACE_ROUNDS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line/folder.h"
#include "command_line/job_failure.h"
#include "command_line/journal_file.h"
#include "command_line/replace_journal.h"
#include "command_line/temporary_output.h"
#include "log/disk.h"
#include "log/processes.h"

namespace logsnip {

// One file of a replace, open as `handle` (not owned here): the file it
// is, its name of the job's own (empty for the log before its first
// exchange), and how many of its bytes the job has taken into account.
struct RoundFile {
  FileHandle handle = -1;
  FileFacts facts;
  std::string name;
  std::uint64_t known = 0;
};

// How the rounds of a replace ended.
struct RoundsEnd {
  // Callers was not replaced: why. Callers is as it was (or, where another
  // file took its name meanwhile, that file), and the new log keeps its
  // name of the job's own, `next_name`.
  std::optional<std::string> refusal;
  std::string next_name;
  // Callers was replaced, but the job could not finish: why, and the file
  // that keeps records yet to be moved (empty when none). The journal
  // stays, so that the same command finishes the job.
  std::optional<std::string> problem;
  std::string kept_in;
  // The bytes callers holds as the job made it, and of them those that
  // reached an older callers after its exchange and were moved.
  std::uint64_t callers_bytes = 0;
  std::uint64_t late_bytes = 0;
};

// What the rounds need from the job around them.
struct RoundsContext {
  Folder* folder = nullptr;        // the log's, locked by the job
  JournalFile* journal = nullptr;  // started, synced and named
  std::uint64_t nonce = 0;
  std::string callers_name;      // callers' name in the folder
  Ownership ownership;           // of each new log: callers' owner, group and mode
  std::chrono::seconds wait{0};  // --wait, for messages
  std::chrono::steady_clock::time_point deadline;  // of --wait
  // Given to a writer that opened callers just before an exchange, before
  // the old file is looked at.
  std::chrono::milliseconds settle_time{0};
  // The stop of the job when a signal has arrived (StopBySignal), else
  // none; asked while waiting before the first exchange only.
  std::function<JobFailure()> check_signals;
  // A process that has the file open as the handle open, or may have: with
  // `wait`, once none is left or at the deadline. Used to name a holder, and
  // where the file system grants no lease, as the only proof.
  std::function<JobFailure(FileHandle, bool wait, std::optional<FileHolder>*)> holder_of;
};

// Waits until no other process has the file open as `handle` open, to
// `context`'s deadline (calling its check_signals between looks where
// `stoppable`): the kernel's write lease, once taken, proves it, and
// `*leased` says that it is held; where the file system grants no lease,
// the scan of `context.holder_of` is all the proof there is. A process
// that has the file open still, or may have, when the wait ends, as
// text for a message, into `*holder`. The disk's failure, or the stop
// that check_signals gave.
JobFailure WaitUntilAlone(Disk& disk, FileHandle handle, const RoundsContext& context,
                          bool stoppable, bool* leased, std::optional<std::string>* holder);

// The exchanges of a replace. The new log takes callers' name in one
// exchange, made while the kernel's lease proves that no other process
// has callers open, after the journal says what it swaps; the job then
// checks that it swapped out the file it read, and swaps back where it
// did not. Records that reached the old file in the moment of the
// exchange are never written into the live log: the next file is built
// privately (the new log's bytes, those late records, then what the
// logger appended meanwhile), synced and exchanged in turn, until a round
// finds nothing late. Each returns the disk's failure, and how the rounds
// ended into `*end`.
class ReplaceRounds {
 public:
  explicit ReplaceRounds(RoundsContext context);
  ReplaceRounds(const ReplaceRounds&) = delete;
  ReplaceRounds& operator=(const ReplaceRounds&) = delete;
  ~ReplaceRounds();

  // From round 1: `live` is callers as the split read it (its known bytes
  // those read), `next` the new log under its name of the job's own.
  // `catch_up`, called while no other process has callers open, brings
  // `next` up to date with callers and gives the bytes of callers taken
  // into account then, or why callers cannot be replaced, or its failure
  // (or its stop by a signal, which ends the rounds before any exchange).
  JobFailure Run(
      RoundFile live, RoundFile next,
      const std::function<JobFailure(std::optional<std::string>*, std::uint64_t*)>& catch_up,
      RoundsEnd* end);
  // From the state after round `round`'s exchange, which a run before
  // left: callers is `callers` (known: the bytes the job put there), and
  // `stale`, where it is there, is the file it took the place of (known:
  // the bytes of it that callers holds).
  JobFailure Resume(int round, RoundFile callers, std::optional<RoundFile> stale, RoundsEnd* end);

  // Whether callers is a new log of this job or of the one resumed.
  bool exchanged() const { return exchanged_; }
  // The name of the job's own of the file that keeps records yet to move
  // into callers, or empty when there is none.
  const std::string& keeping() const { return keeping_; }

 private:
  JobFailure Continue(int round, RoundFile callers, std::optional<RoundFile> stale, RoundsEnd* end);
  JobFailure Alone(FileHandle handle, bool stoppable, bool* leased,
                   std::optional<std::string>* holder) {
    return WaitUntilAlone(disk_, handle, context_, stoppable, leased, holder);
  }
  // The round's exchange of `next` with callers, `live`, and its check;
  // the journal entry first, and the folder synced before a writer may
  // open the new callers. Why callers is not `next` after it, or nothing,
  // into `*why`.
  JobFailure Exchange(int round, RoundFile& next, const RoundFile& live,
                      const std::optional<RoundFile>& stale, std::optional<std::string>* why);
  // A new file for round `round`, without a name yet, of callers' owner.
  JobFailure NewRoundFile(int round, RoundFile* file);
  JobFailure NameRoundFile(RoundFile& file);

  RoundsContext context_;
  Disk& disk_;
  std::vector<FileHandle> owned_;  // the round files made here
  // Where no file can be made without a name: the name of each round's
  // file until the journal names it.
  std::map<FileHandle, std::string> temporary_names_;
  bool exchanged_ = false;
  std::string keeping_;
};

// The name of the job's own of the new log of round `round`.
std::string RoundFileName(std::uint64_t nonce, int round);

// The mark of the first `size` bytes of the file open as `handle`, which
// `facts` are of, into `*mark`. The disk's failure.
JobFailure MarkOf(Disk& disk, FileHandle handle, const FileFacts& facts, std::uint64_t size,
                  FileMark* mark);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_REPLACE_ROUNDS_H_
