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
#include "errors/program_error.h"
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

std::uint64_t SizeOf(Disk& disk, FileHandle handle) {
  std::uint64_t size = 0;
  RaiseIfFailed(disk.Size(handle, &size));
  return size;
}

std::uint64_t WholeRecords(std::uint64_t bytes) {
  return bytes - bytes % kRecordLength;
}

// Copies `length` bytes of `from` at `from_offset` to `to` at `to_offset`.
void CopyBytes(Disk& disk, FileHandle from, std::uint64_t from_offset, FileHandle to,
               std::uint64_t to_offset, std::uint64_t length) {
  std::vector<std::uint8_t> chunk(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk)));
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, chunk.size()));
    std::size_t count = 0;
    RaiseIfFailed(disk.ReadAt(from, from_offset, std::span(chunk).first(want), &count));
    // A file that shrank meanwhile reads as zeros past its end.
    std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(count),
              chunk.begin() + static_cast<std::ptrdiff_t>(want), 0);
    RaiseIfFailed(disk.WriteAt(to, to_offset, std::span(chunk).first(want)));
    from_offset += want;
    to_offset += want;
    length -= want;
  }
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
  // held. Raises the disk's error.
  bool Release() {
    bool broken = false;
    if (held_) {
      held_ = false;
      RaiseIfFailed(disk_.ReleaseLease(handle_, &broken));
    }
    return broken;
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

FileMark MarkOf(Disk& disk, FileHandle handle, const FileFacts& facts, std::uint64_t size) {
  FileMark mark{facts.device, facts.inode, size, 0};
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)));
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, chunk.size()));
    std::size_t count = 0;
    RaiseIfFailed(disk.ReadAt(handle, at, std::span(chunk).first(want), &count));
    std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(count),
              chunk.begin() + static_cast<std::ptrdiff_t>(want), 0);
    mark.checksum = ExtendChecksum(mark.checksum, std::span(chunk).first(want));
    at += want;
  }
  return mark;
}

ReplaceRounds::ReplaceRounds(RoundsContext context)
    : context_(std::move(context)), disk_(context_.folder->disk()) {}

ReplaceRounds::~ReplaceRounds() {
  for (const auto& [handle, name] : temporary_names_) {
    context_.folder->RemoveIfItNames(name, handle);
  }
  for (FileHandle handle : owned_) static_cast<void>(disk_.Close(handle));
}

std::optional<std::string> WaitUntilAlone(Disk& disk, FileHandle handle,
                                          const RoundsContext& context, bool stoppable,
                                          bool* leased) {
  *leased = false;
  for (;;) {
    bool taken = false;
    bool supported = true;
    RaiseIfFailed(disk.TakeWriteLease(handle, &taken, &supported));
    if (taken) {
      *leased = true;
      return std::nullopt;
    }
    if (!supported) {
      // No lease on this file system: the scan is all there is, and a
      // process it cannot examine counts as a holder.
      if (std::optional<FileHolder> holder = context.holder_of(handle, true)) {
        return ProcessText(*holder);
      }
      return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= context.deadline) {
      if (std::optional<FileHolder> holder = context.holder_of(handle, false)) {
        return ProcessText(*holder);
      }
      return std::string("another process");
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kLookInterval, context.deadline - now));
    if (stoppable) context.check_signals();
  }
}

RoundFile ReplaceRounds::NewRoundFile(int round) {
  RoundFile file;
  file.name = RoundFileName(context_.nonce, round);
  bool supported = false;
  RaiseIfFailed(disk_.CreateUnnamed(context_.folder->handle(), &file.handle, &supported));
  // Where no unnamed file can be made, it has a temporary name until the
  // journal names it: a crash before leaves a name that the next run
  // removes, never a round's name that no journal speaks of.
  for (int attempt = 1; !supported; ++attempt) {
    const std::string name = TemporaryName(getpid(), attempt);
    const SystemFailure error = disk_.CreateInFolder(context_.folder->handle(), name,
                                                     NewFileAccess::kOwnerOnly, &file.handle);
    if (error == ErrorNumber::kNone) {
      temporary_names_[file.handle] = name;
      break;
    }
    // A name taken by another run: the next one.
    if (error != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
      RaiseWithCause(error);
    }
  }
  owned_.push_back(file.handle);
  RaiseIfFailed(disk_.SetOwnership(file.handle, context_.ownership.owner, context_.ownership.group,
                                   context_.ownership.mode));
  return file;
}

void ReplaceRounds::NameRoundFile(RoundFile& file) {
  Folder& folder = *context_.folder;
  const auto temporary = temporary_names_.find(file.handle);
  if (temporary == temporary_names_.end()) {
    folder.RaiseUnlessTookEffect(disk_.LinkInFolder(file.handle, folder.handle(), file.name),
                                 file.name, file.handle);
  } else {
    bool left = false;
    const SystemFailure error =
        disk_.PublishInFolder(folder.handle(), temporary->second, file.name, &left);
    folder.RaiseUnlessTookEffect(error, file.name, file.handle);
    folder.RemoveIfItNames(temporary->second, file.handle);
    temporary_names_.erase(temporary);
  }
  folder.Sync();
}

std::optional<std::string> ReplaceRounds::Exchange(int round, RoundFile& next,
                                                   const RoundFile& live,
                                                   const std::optional<RoundFile>& stale) {
  Folder& folder = *context_.folder;
  JournalRound entry;
  entry.number = round;
  entry.next = MarkOf(disk_, next.handle, next.facts, next.known);
  entry.next_name = next.name;
  entry.live = FileMark{live.facts.device, live.facts.inode, live.known, 0};
  if (stale) {
    entry.stale = FileMark{stale->facts.device, stale->facts.inode, stale->known, 0};
    entry.stale_name = stale->name;
  }
  context_.journal->Append(EncodeJournalRound(context_.nonce, entry));
  if (round > 1) NameRoundFile(next);
  // A writer that opens callers once the exchange is made waits for this
  // lease, until the exchange is durable: nothing it writes can go to a
  // file whose name a crash could take back.
  bool taken = false;
  bool leases = true;
  RaiseIfFailed(disk_.TakeWriteLease(next.handle, &taken, &leases));
  HeldLease next_lease(disk_, next.handle, taken);
  bool supported = true;
  const SystemFailure error =
      disk_.ExchangeInFolder(folder.handle(), context_.callers_name, next.name, &supported);
  if (error == ErrorNumber::kNone && !supported) {
    return "the file system cannot swap two names in one step, which --replace needs so "
           "that no record the logger writes meanwhile is lost";
  }
  // A failure whose exchange took effect all the same is none.
  folder.RaiseUnlessTookEffect(error, context_.callers_name, next.handle);
  // From here callers is a new log, whatever fails.
  const bool first = !exchanged_;
  exchanged_ = true;
  if (first) context_.journal->Keep();
  // What the exchange swapped out must be the file that was callers.
  const std::optional<FileFacts> out = folder.Examine(next.name);
  if (out && out->SameFileAs(live.facts)) {
    folder.Sync();
    next_lease.Release();
    return std::nullopt;
  }
  bool back = true;
  RaiseIfFailed(disk_.ExchangeInFolder(folder.handle(), context_.callers_name, next.name, &back));
  folder.Sync();
  if (first) {
    exchanged_ = false;
    context_.journal->Keep(false);
  }
  return "another file took its name while logsnip ran; that file is callers again";
}

RoundsEnd ReplaceRounds::Run(
    RoundFile live, RoundFile next,
    const std::function<std::uint64_t(std::optional<std::string>*)>& catch_up) {
  RoundsEnd end;
  end.next_name = next.name;
  bool leased = false;
  if (std::optional<std::string> holder = Alone(live.handle, true, &leased)) {
    end.refusal = HolderReason(*holder, context_.wait);
    return end;
  }
  HeldLease live_lease(disk_, live.handle, leased);
  std::optional<std::string> why;
  live.known = catch_up(&why);
  if (!why) {
    next.known = SizeOf(disk_, next.handle);
    RaiseIfFailed(disk_.Sync(next.handle));
    why = Exchange(1, next, live, std::nullopt);
  }
  live_lease.Release();
  if (why) {
    end.refusal = why;
    return end;
  }
  RoundFile stale = live;
  stale.name = next.name;
  next.name.clear();
  return Continue(1, next, stale);
}

RoundsEnd ReplaceRounds::Resume(int round, RoundFile callers, std::optional<RoundFile> stale) {
  exchanged_ = true;
  return Continue(round, std::move(callers), std::move(stale));
}

RoundsEnd ReplaceRounds::Continue(int round, RoundFile callers, std::optional<RoundFile> stale) {
  Folder& folder = *context_.folder;
  RoundsEnd end;
  std::uint64_t late = 0;
  if (!stale) context_.journal->Remove();
  if (stale && context_.settle_time.count() > 0) std::this_thread::sleep_for(context_.settle_time);
  for (;; ++round) {
    keeping_ = stale ? stale->name : "";
    if (!stale) break;
    // The file that was callers until the last exchange: once nobody has
    // it open, what reached it after the bytes taken is late.
    bool leased = false;
    if (std::optional<std::string> holder = Alone(stale->handle, false, &leased)) {
      end.problem = *holder + " has the old callers open still";
      end.kept_in = stale->name;
      break;
    }
    const bool broken = HeldLease(disk_, stale->handle, leased).Release();
    const std::uint64_t whole = WholeRecords(SizeOf(disk_, stale->handle));
    if (whole <= stale->known && !broken) {
      // Nothing late: the old file's name goes, then the journal (which
      // stays where the name cannot be removed, so that the next run
      // removes it).
      if (folder.Names(stale->name, stale->handle)) {
        RaiseIfFailed(disk_.RemoveFromFolder(folder.handle(), stale->name));
      }
      folder.Sync();
      keeping_.clear();
      context_.journal->Remove();
      stale.reset();
      break;
    }
    if (round >= kMostRounds || std::chrono::steady_clock::now() >= context_.deadline) {
      end.problem = "records kept reaching the old callers";
      end.kept_in = stale->name;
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
    RoundFile next = NewRoundFile(round + 1);
    CopyBytes(disk_, callers.handle, 0, next.handle, 0, callers.known);
    CopyBytes(disk_, stale->handle, stale->known, next.handle, callers.known, whole - stale->known);
    late += whole - stale->known;
    next.known = callers.known + whole - stale->known;
    stale->known = whole;
    if (std::optional<std::string> holder = Alone(callers.handle, false, &leased)) {
      end.problem = *holder + " has callers open still";
      end.kept_in = stale->name;
      break;
    }
    HeldLease callers_lease(disk_, callers.handle, leased);
    const std::uint64_t appended = WholeRecords(SizeOf(disk_, callers.handle));
    if (appended > callers.known) {
      CopyBytes(disk_, callers.handle, callers.known, next.handle, next.known,
                appended - callers.known);
      next.known += appended - callers.known;
      callers.known = appended;
    }
    RaiseIfFailed(disk_.Sync(next.handle));
    RaiseIfFailed(disk_.ExamineOpen(next.handle, &next.facts));
    std::optional<std::string> why = Exchange(round + 1, next, callers, stale);
    callers_lease.Release();
    if (why) {
      folder.RemoveIfItNames(next.name, next.handle);
      end.problem = *why;
      end.kept_in = stale->name;
      break;
    }
    // The old file is all in the new callers now.
    folder.RemoveIfItNames(stale->name, stale->handle);
    stale = callers;
    stale->name = next.name;
    callers = next;
    callers.name.clear();
  }
  end.callers_bytes = callers.known;
  end.late_bytes = late;
  return end;
}

}  // namespace logsnip
