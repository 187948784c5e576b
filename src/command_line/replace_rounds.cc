// SPDX-License-Identifier: MIT
#include "command_line/replace_rounds.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "command_line/checksum.h"
#include "command_line/job_report.h"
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
// Bytes copied or checked at a time.
constexpr std::size_t kChunk = 1 << 20;

void RaiseIfFailed(ErrorNumber error) {
  if (error != ErrorNumber::kNone) Raise(error);
}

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
  for (FileHandle handle : owned_) disk_.Close(handle);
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

void ReplaceRounds::ReleaseLease(FileHandle handle, bool leased, bool* broken) {
  *broken = false;
  if (leased) RaiseIfFailed(disk_.ReleaseLease(handle, broken));
}

RoundFile ReplaceRounds::NewRoundFile(int round) {
  RoundFile file;
  file.name = RoundFileName(context_.nonce, round);
  bool supported = false;
  RaiseIfFailed(disk_.CreateUnnamed(context_.folder->handle(), &file.handle, &supported));
  if (!supported) {
    // Where no unnamed file can be made, it has its name from the start.
    RaiseIfFailed(disk_.CreateInFolder(context_.folder->handle(), file.name, &file.handle));
  }
  owned_.push_back(file.handle);
  if (!supported) file.facts.links = 1;  // named already
  RaiseIfFailed(disk_.SetOwnership(file.handle, context_.ownership.owner, context_.ownership.group,
                                   context_.ownership.mode));
  return file;
}

void ReplaceRounds::NameRoundFile(RoundFile& file) {
  if (file.facts.links == 0) {
    context_.folder->RaiseUnlessTookEffect(
        disk_.LinkInFolder(file.handle, context_.folder->handle(), file.name), file.name,
        file.handle);
  }
  context_.folder->Sync();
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
  bool supported = true;
  const ErrorNumber error =
      disk_.ExchangeInFolder(folder.handle(), context_.callers_name, next.name, &supported);
  if (error == ErrorNumber::kNone && !supported) {
    return "the file system cannot swap two names in one step, which --replace needs so "
           "that no record the logger writes meanwhile is lost";
  }
  // A failure whose exchange took effect all the same is none.
  folder.RaiseUnlessTookEffect(error, context_.callers_name, next.handle);
  // From here callers may be the new log: a failure keeps the journal.
  const bool exchanged_before = exchanged_;
  exchanged_ = true;
  // What the exchange swapped out must be the file that was callers.
  const std::optional<FileFacts> out = folder.Examine(next.name);
  if (out && out->SameFileAs(live.facts)) return std::nullopt;
  bool back = true;
  RaiseIfFailed(disk_.ExchangeInFolder(folder.handle(), context_.callers_name, next.name, &back));
  exchanged_ = exchanged_before;
  folder.Sync();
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
  std::optional<std::string> why;
  live.known = catch_up(&why);
  if (!why) {
    next.known = SizeOf(disk_, next.handle);
    RaiseIfFailed(disk_.Sync(next.handle));
    why = Exchange(1, next, live, std::nullopt);
  }
  bool broken = false;
  ReleaseLease(live.handle, leased, &broken);
  if (why) {
    end.refusal = why;
    return end;
  }
  exchanged_ = true;
  context_.journal->Keep();
  context_.folder->Sync();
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
    if (!stale) break;
    // The file that was callers until the last exchange: once nobody has
    // it open, what reached it after the bytes taken is late.
    bool leased = false;
    if (std::optional<std::string> holder = Alone(stale->handle, false, &leased)) {
      end.problem = *holder + " has the old callers open still";
      end.kept_in = stale->name;
      break;
    }
    bool broken = false;
    ReleaseLease(stale->handle, leased, &broken);
    const std::uint64_t whole = WholeRecords(SizeOf(disk_, stale->handle));
    if (whole <= stale->known && !broken) {
      // Nothing late: the old file's name goes, then the journal (which
      // stays where the name cannot be removed, so that the next run
      // removes it).
      if (folder.Names(stale->name, stale->handle)) {
        RaiseIfFailed(disk_.RemoveFromFolder(folder.handle(), stale->name));
      }
      folder.Sync();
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
    ReleaseLease(callers.handle, leased, &broken);
    if (why) {
      folder.RemoveIfItNames(next.name, next.handle);
      end.problem = *why;
      end.kept_in = stale->name;
      break;
    }
    folder.Sync();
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
