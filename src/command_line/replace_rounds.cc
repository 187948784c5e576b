// SPDX-License-Identifier: MIT
#include "command_line/replace_rounds.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "command_line/checksum.h"
#include "command_line/job_report.h"
#include "command_line/leftover_names.h"
#include "command_line/name_text.h"
#include "errors/error_number.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// How often a wait for a file that others have open looks again.
constexpr std::chrono::milliseconds kLookInterval{20};
// Rounds before the job gives up on a log that gains late records in
// every one.
constexpr int kMostRounds = 64;
// Temporary names tried for a round's file.
constexpr int kMostTemporaryNames = 100;
// Bytes copied or checked at a time.
constexpr std::size_t kChunk = 1 << 20;

JobFailure SizeOf(Disk& disk, FileHandle handle, std::uint64_t* size) {
  *size = 0;
  return JobFailureOf(disk.Size(handle, size), JobAction::kExamine);
}

std::uint64_t WholeRecords(std::uint64_t bytes) {
  return bytes - bytes % kRecordLength;
}

// Copies `length` bytes of `from` at `from_offset` to `to` at `to_offset`.
// The disk's failure.
JobFailure CopyBytes(Disk& disk, FileHandle from, std::uint64_t from_offset, FileHandle to,
                     std::uint64_t to_offset, std::uint64_t length) {
  std::vector<std::uint8_t> chunk(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk)));
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, chunk.size()));
    std::size_t count = 0;
    if (JobFailure failure =
            JobFailureOf(disk.ReadAt(from, from_offset, std::span(chunk).first(want), &count),
                         JobAction::kRead)) {
      return failure;
    }
    // A file that shrank meanwhile reads as zeros past its end.
    std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(count),
              chunk.begin() + static_cast<std::ptrdiff_t>(want), 0);
    if (JobFailure failure = JobFailureOf(disk.WriteAt(to, to_offset, std::span(chunk).first(want)),
                                          JobAction::kWrite)) {
      return failure;
    }
    from_offset += want;
    to_offset += want;
    length -= want;
  }
  return {};
}

// A write lease that the job holds, given back when it goes: by Release,
// which tells whether an opener waited meanwhile, or at the end of its
// scope on any other way out.
class HeldLease {
 public:
  HeldLease(Disk& disk, FileHandle handle, bool held) : disk_(disk), handle_(handle), held_(held) {}
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;
  ~HeldLease() {
    if (!held_) return;
    bool broken = false;
    static_cast<void>(disk_.ReleaseLease(handle_, &broken));
  }
  // Gives it back: whether someone tried to open the file while it was
  // held, into `*broken`. The disk's failure.
  JobFailure Release(bool* broken) {
    *broken = false;
    if (!held_) return {};
    held_ = false;
    return JobFailureOf(disk_.ReleaseLease(handle_, broken), JobAction::kLease);
  }

 private:
  Disk& disk_;
  FileHandle handle_;
  bool held_;
};

}  // namespace

std::string RoundFileName(std::uint64_t nonce, int round) {
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(nonce));
  return ".logsnip-" + std::string(hex.data()) + "-" + std::to_string(round);
}

JobFailure MarkOf(Disk& disk, FileHandle handle, const FileFacts& facts, std::uint64_t size,
                  FileMark* mark) {
  *mark = FileMark{facts.device, facts.inode, size, 0};
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)));
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, chunk.size()));
    std::size_t count = 0;
    if (JobFailure failure = JobFailureOf(
            disk.ReadAt(handle, at, std::span(chunk).first(want), &count), JobAction::kRead)) {
      return failure;
    }
    std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(count),
              chunk.begin() + static_cast<std::ptrdiff_t>(want), 0);
    mark->checksum = ExtendChecksum(mark->checksum, std::span(chunk).first(want));
    at += want;
  }
  return {};
}

ReplaceRounds::ReplaceRounds(RoundsContext context)
    : context_(std::move(context)), disk_(context_.folder->disk()) {}

ReplaceRounds::~ReplaceRounds() {
  for (const auto& [handle, name] : temporary_names_) {
    context_.folder->RemoveIfItNames(name, handle);
  }
  for (FileHandle handle : owned_) static_cast<void>(disk_.Close(handle));
}

JobFailure WaitUntilAlone(Disk& disk, FileHandle handle, const RoundsContext& context,
                          bool stoppable, bool* leased, std::optional<std::string>* holder) {
  *leased = false;
  holder->reset();
  for (;;) {
    bool taken = false;
    bool supported = true;
    if (JobFailure failure =
            JobFailureOf(disk.TakeWriteLease(handle, &taken, &supported), JobAction::kLease)) {
      return failure;
    }
    if (taken) {
      *leased = true;
      return {};
    }
    if (!supported) {
      // No lease on this file system: the scan is all there is, and a
      // process it cannot examine counts as a holder.
      std::optional<FileHolder> found;
      if (JobFailure failure = context.holder_of(handle, true, &found)) return failure;
      if (found) *holder = ProcessText(*found);
      return {};
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= context.deadline) {
      std::optional<FileHolder> found;
      if (JobFailure failure = context.holder_of(handle, false, &found)) return failure;
      if (found) {
        *holder = ProcessText(*found);
      } else {
        *holder = "another process";
      }
      return {};
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kLookInterval, context.deadline - now));
    if (stoppable) {
      if (JobFailure stop = context.check_signals()) return stop;
    }
  }
}

JobFailure ReplaceRounds::NewRoundFile(int round, RoundFile* file) {
  *file = RoundFile{};
  file->name = RoundFileName(context_.nonce, round);
  bool supported = false;
  if (JobFailure failure =
          JobFailureOf(disk_.CreateUnnamed(context_.folder->handle(), &file->handle, &supported),
                       JobAction::kCreate)) {
    return failure;
  }
  // Where no unnamed file can be made, it has a temporary name until the
  // journal names it: a crash before leaves a name that the next run
  // removes, never a round's name that no journal speaks of.
  for (int attempt = 1; !supported; ++attempt) {
    const std::string name = TemporaryName(getpid(), attempt);
    const SystemFailure error = disk_.CreateInFolder(context_.folder->handle(), name,
                                                     NewFileAccess::kOwnerOnly, &file->handle);
    if (error == ErrorNumber::kNone) {
      temporary_names_[file->handle] = name;
      break;
    }
    // A name taken by another run: the next one.
    if (error != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
      return JobFailureOf(error, JobAction::kCreate, name);
    }
  }
  owned_.push_back(file->handle);
  return JobFailureOf(disk_.SetOwnership(file->handle, context_.ownership.owner,
                                         context_.ownership.group, context_.ownership.mode),
                      JobAction::kOwn, file->name);
}

JobFailure ReplaceRounds::NameRoundFile(RoundFile& file) {
  Folder& folder = *context_.folder;
  const auto temporary = temporary_names_.find(file.handle);
  if (temporary == temporary_names_.end()) {
    if (JobFailure failure =
            folder.UnlessTookEffect(disk_.LinkInFolder(file.handle, folder.handle(), file.name),
                                    JobAction::kName, file.name, file.handle)) {
      return failure;
    }
  } else {
    bool left = false;
    const SystemFailure error =
        disk_.PublishInFolder(folder.handle(), temporary->second, file.name, &left);
    if (JobFailure failure =
            folder.UnlessTookEffect(error, JobAction::kName, file.name, file.handle)) {
      return failure;
    }
    folder.RemoveIfItNames(temporary->second, file.handle);
    temporary_names_.erase(temporary);
  }
  return folder.Sync();
}

JobFailure ReplaceRounds::Exchange(int round, RoundFile& next, const RoundFile& live,
                                   const std::optional<RoundFile>& stale,
                                   std::optional<std::string>* why) {
  Folder& folder = *context_.folder;
  why->reset();
  JournalRound entry;
  entry.number = round;
  if (JobFailure failure = MarkOf(disk_, next.handle, next.facts, next.known, &entry.next)) {
    return failure;
  }
  entry.next_name = next.name;
  entry.live = FileMark{live.facts.device, live.facts.inode, live.known, 0};
  if (stale) {
    entry.stale = FileMark{stale->facts.device, stale->facts.inode, stale->known, 0};
    entry.stale_name = stale->name;
  }
  if (JobFailure failure = context_.journal->Append(EncodeJournalRound(context_.nonce, entry))) {
    return failure;
  }
  if (round > 1) {
    if (JobFailure failure = NameRoundFile(next)) return failure;
  }
  // A writer that opens callers once the exchange is made waits for this
  // lease, until the exchange is durable: nothing it writes can go to a
  // file whose name a crash could take back.
  bool taken = false;
  bool leases = true;
  if (JobFailure failure =
          JobFailureOf(disk_.TakeWriteLease(next.handle, &taken, &leases), JobAction::kLease)) {
    return failure;
  }
  HeldLease next_lease(disk_, next.handle, taken);
  bool supported = true;
  const SystemFailure error =
      disk_.ExchangeInFolder(folder.handle(), context_.callers_name, next.name, &supported);
  if (error == ErrorNumber::kNone && !supported) {
    *why =
        "the file system cannot swap two names in one step, which --replace needs so "
        "that no record the logger writes meanwhile is lost";
    return {};
  }
  // A failure whose exchange took effect all the same is none.
  if (JobFailure failure = folder.UnlessTookEffect(error, JobAction::kExchange,
                                                   context_.callers_name, next.handle)) {
    return failure;
  }
  // From here callers is a new log, whatever fails.
  const bool first = !exchanged_;
  exchanged_ = true;
  if (first) context_.journal->Keep();
  // What the exchange swapped out must be the file that was callers.
  std::optional<FileFacts> out;
  if (JobFailure failure = folder.Examine(next.name, &out)) return failure;
  if (out && out->SameFileAs(live.facts)) {
    if (JobFailure failure = folder.Sync()) return failure;
    bool broken = false;
    return next_lease.Release(&broken);
  }
  bool back = true;
  if (JobFailure failure = JobFailureOf(
          disk_.ExchangeInFolder(folder.handle(), context_.callers_name, next.name, &back),
          JobAction::kExchange, context_.callers_name)) {
    return failure;
  }
  if (JobFailure failure = folder.Sync()) return failure;
  if (first) {
    exchanged_ = false;
    context_.journal->Keep(false);
  }
  *why = "another file took its name while logsnip ran; that file is callers again";
  return {};
}

JobFailure ReplaceRounds::Run(
    RoundFile live, RoundFile next,
    const std::function<JobFailure(std::optional<std::string>*, std::uint64_t*)>& catch_up,
    RoundsEnd* end) {
  *end = RoundsEnd{};
  end->next_name = next.name;
  bool leased = false;
  std::optional<std::string> holder;
  if (JobFailure failure = Alone(live.handle, true, &leased, &holder)) return failure;
  if (holder) {
    end->refusal = HolderReason(*holder, context_.wait);
    return {};
  }
  HeldLease live_lease(disk_, live.handle, leased);
  std::optional<std::string> why;
  if (JobFailure failure = catch_up(&why, &live.known)) return failure;
  if (!why) {
    if (JobFailure failure = SizeOf(disk_, next.handle, &next.known)) return failure;
    if (JobFailure failure = JobFailureOf(disk_.Sync(next.handle), JobAction::kSync, next.name)) {
      return failure;
    }
    if (JobFailure failure = Exchange(1, next, live, std::nullopt, &why)) return failure;
  }
  bool broken = false;
  if (JobFailure failure = live_lease.Release(&broken)) return failure;
  if (why) {
    end->refusal = why;
    return {};
  }
  RoundFile stale = live;
  stale.name = next.name;
  next.name.clear();
  return Continue(1, next, stale, end);
}

JobFailure ReplaceRounds::Resume(int round, RoundFile callers, std::optional<RoundFile> stale,
                                 RoundsEnd* end) {
  *end = RoundsEnd{};
  exchanged_ = true;
  return Continue(round, std::move(callers), std::move(stale), end);
}

JobFailure ReplaceRounds::Continue(int round, RoundFile callers, std::optional<RoundFile> stale,
                                   RoundsEnd* end) {
  Folder& folder = *context_.folder;
  std::uint64_t late = 0;
  const auto ended = [&] {
    end->callers_bytes = callers.known;
    end->late_bytes = late;
  };
  if (!stale) {
    if (JobFailure failure = context_.journal->Remove()) return failure;
  }
  if (stale && context_.settle_time.count() > 0) std::this_thread::sleep_for(context_.settle_time);
  for (;; ++round) {
    keeping_ = stale ? stale->name : "";
    if (!stale) break;
    // The file that was callers until the last exchange: once nobody has
    // it open, what reached it after the bytes taken is late.
    bool leased = false;
    std::optional<std::string> holder;
    if (JobFailure failure = Alone(stale->handle, false, &leased, &holder)) return failure;
    if (holder) {
      end->problem = *holder + " has the old callers open still";
      end->kept_in = stale->name;
      break;
    }
    bool broken = false;
    if (JobFailure failure = HeldLease(disk_, stale->handle, leased).Release(&broken)) {
      return failure;
    }
    std::uint64_t size = 0;
    if (JobFailure failure = SizeOf(disk_, stale->handle, &size)) return failure;
    const std::uint64_t whole = WholeRecords(size);
    if (whole <= stale->known && !broken) {
      // Nothing late: the old file's name goes, then the journal (which
      // stays where the name cannot be removed, so that the next run
      // removes it).
      bool names = false;
      if (JobFailure failure = folder.Names(stale->name, stale->handle, &names)) return failure;
      if (names) {
        if (JobFailure failure = JobFailureOf(disk_.RemoveFromFolder(folder.handle(), stale->name),
                                              JobAction::kRemove, stale->name)) {
          return failure;
        }
      }
      if (JobFailure failure = folder.Sync()) return failure;
      keeping_.clear();
      if (JobFailure failure = context_.journal->Remove()) return failure;
      stale.reset();
      break;
    }
    if (round >= kMostRounds || std::chrono::steady_clock::now() >= context_.deadline) {
      end->problem = "records kept reaching the old callers";
      end->kept_in = stale->name;
      break;
    }
    if (whole <= stale->known) {
      // Someone waited to open it while it was leased: look again.
      std::this_thread::sleep_for(kLookInterval);
      --round;
      continue;
    }
    // The next callers, built privately: callers' bytes as the job made
    // them, the late records where they belong, then (once nobody has
    // callers open) what the logger appended to callers meanwhile.
    RoundFile next;
    if (JobFailure failure = NewRoundFile(round + 1, &next)) return failure;
    if (JobFailure failure = CopyBytes(disk_, callers.handle, 0, next.handle, 0, callers.known)) {
      return failure;
    }
    if (JobFailure failure = CopyBytes(disk_, stale->handle, stale->known, next.handle,
                                       callers.known, whole - stale->known)) {
      return failure;
    }
    late += whole - stale->known;
    next.known = callers.known + whole - stale->known;
    stale->known = whole;
    if (JobFailure failure = Alone(callers.handle, false, &leased, &holder)) return failure;
    if (holder) {
      end->problem = *holder + " has callers open still";
      end->kept_in = stale->name;
      break;
    }
    HeldLease callers_lease(disk_, callers.handle, leased);
    std::uint64_t callers_size = 0;
    if (JobFailure failure = SizeOf(disk_, callers.handle, &callers_size)) return failure;
    const std::uint64_t appended = WholeRecords(callers_size);
    if (appended > callers.known) {
      if (JobFailure failure = CopyBytes(disk_, callers.handle, callers.known, next.handle,
                                         next.known, appended - callers.known)) {
        return failure;
      }
      next.known += appended - callers.known;
      callers.known = appended;
    }
    if (JobFailure failure = JobFailureOf(disk_.Sync(next.handle), JobAction::kSync, next.name)) {
      return failure;
    }
    if (JobFailure failure = folder.ExamineOpen(next.handle, &next.facts)) return failure;
    std::optional<std::string> why;
    if (JobFailure failure = Exchange(round + 1, next, callers, stale, &why)) return failure;
    if (JobFailure failure = callers_lease.Release(&broken)) return failure;
    if (why) {
      folder.RemoveIfItNames(next.name, next.handle);
      end->problem = *why;
      end->kept_in = stale->name;
      break;
    }
    // The old file is all in the new callers now.
    folder.RemoveIfItNames(stale->name, stale->handle);
    stale = callers;
    stale->name = next.name;
    callers = next;
    callers.name.clear();
  }
  ended();
  return {};
}

}  // namespace logsnip
