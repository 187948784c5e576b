// SPDX-License-Identifier: MIT
#include "support/crash_disk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

namespace logsnip {
namespace {

// The handle a call is given first, for the calls that take one; -1 for
// the others.
FileHandle FirstHandle(FileHandle handle, const auto&... /*rest*/) {
  return handle;
}
// Taken when the first argument is no handle. Note looks at the handle only for kSync and
// kSyncFolder, which both pass one, so this -1 is not looked up.
FileHandle FirstHandle(const auto&... /*arguments*/) {
  return -1;
}

// The calls with which the job copies records and looks at the files as
// it does: no other program acts between them.
bool CopiesRecords(DiskCall call) {
  switch (call) {
    case DiskCall::kRead:
    case DiskCall::kWrite:
    case DiskCall::kSize:
    case DiskCall::kExamine:
    case DiskCall::kExamineOpen: return true;
    default: return false;
  }
}

// The calls that may change a file's bytes, its facts or a name, or make
// something durable.
bool MayChangeFiles(DiskCall call) {
  switch (call) {
    case DiskCall::kWrite:
    case DiskCall::kTruncate:
    case DiskCall::kSync:
    case DiskCall::kAppend:
    case DiskCall::kCreateInFolder:
    case DiskCall::kLinkInFolder:
    case DiskCall::kPublishInFolder:
    case DiskCall::kRemoveFromFolder:
    case DiskCall::kSyncFolder:
    case DiskCall::kSetOwnership:
    case DiskCall::kExchangeInFolder:
    case DiskCall::kReleaseLease: return true;
    default: return false;
  }
}

}  // namespace

// Whatever the disk holds at construction counts as durable, so files must be set up before
// wrapping it.
CrashDisk::CrashDisk(MemDisk& inner)
    : DiskWrapper(inner), inner_(inner), durable_(inner.TakeImage()), live_(durable_) {
  seen_ = durable_.files;
}

std::optional<std::uint64_t> CrashDisk::AppendAndSync(const std::string& path,
                                                      std::span<const std::uint8_t> bytes) {
  return WriteRecord(path, bytes, true);
}

std::optional<std::uint64_t> CrashDisk::Append(const std::string& path,
                                               std::span<const std::uint8_t> bytes) {
  return WriteRecord(path, bytes, false);
}

std::optional<std::uint64_t> CrashDisk::WriteRecord(const std::string& path,
                                                    std::span<const std::uint8_t> bytes,
                                                    bool sync) {
  const std::optional<FileFacts> facts = inner_.FactsOf(path);
  if (!facts.has_value() || facts->kind != FileFacts::Kind::kOrdinary) return std::nullopt;
  LoggerRecord record{path, facts->inode, {bytes.begin(), bytes.end()}, sync};
  // Its open waits for the lease; the logger writes nothing more meanwhile.
  if (!waiting_.empty() || leases_.contains(record.inode)) {
    waiting_.push_back(std::move(record));
  } else {
    Make(record);
  }
  return facts->inode;
}

void CrashDisk::Make(const LoggerRecord& record) {
  // A file that nothing reaches any more takes the record with it.
  inner_.AppendToInode(record.inode, record.bytes);
  const MemDisk::Image now = inner_.TakeImage();
  if (auto file = now.files.find(record.inode); file != now.files.end()) {
    seen_[record.inode] = file->second;
    if (record.sync) durable_.files[record.inode] = file->second;
  }
  if (record.sync) ++appends_;
  ++made_;
  PushMoment((record.sync ? "an append to " : "an unsynced append to ") + record.path,
             now.next_inode);
}

bool CrashDisk::EndLease(FileHandle handle) {
  const auto held = std::find_if(leases_.begin(), leases_.end(),
                                 [&](const auto& lease) { return lease.second == handle; });
  if (held == leases_.end()) return false;
  leases_.erase(held);
  if (!leases_.empty()) {
    // Made only as far as the first that still waits for a lease.
    const auto blocked = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& record) {
      return leases_.contains(record.inode);
    });
    std::vector<LoggerRecord> made(waiting_.begin(), blocked);
    waiting_.erase(waiting_.begin(), blocked);
    for (const LoggerRecord& record : made) Make(record);
    return !made.empty();
  }
  std::vector<LoggerRecord> made = std::move(waiting_);
  waiting_.clear();
  for (const LoggerRecord& record : made) Make(record);
  return !made.empty();
}

void CrashDisk::PushMoment(std::string after, std::uint64_t next_inode) {
  moments_.push_back({std::move(after), appends_, made_, static_cast<int>(waiting_.size()),
                      durable_, pending_, seen_, next_inode});
}

template <DiskCall kCall, typename Forward, typename... Args>
SystemFailure CrashDisk::Pass(Forward forward, const Args&... args) {
  SystemFailure result = forward();
  if constexpr (kCall == DiskCall::kTakeWriteLease) {
    const auto& [handle, taken, supported] = std::tie(args...);
    if (result == ErrorNumber::kNone && *taken) {
      if (std::optional<std::uint64_t> inode = inner_.InodeOf(handle)) leases_[*inode] = handle;
    }
  } else if constexpr (kCall == DiskCall::kReleaseLease) {
    const auto& [handle, broken] = std::tie(args...);
    // The logger's open waited for the release: the lease was broken.
    if (EndLease(handle) && result == ErrorNumber::kNone) *broken = true;
  } else if constexpr (kCall == DiskCall::kClose) {
    const auto& [handle] = std::tie(args...);
    EndLease(handle);
  }
  return result;
}

template <typename Forward>
SystemFailure CrashDisk::Observe(DiskCall call, FileHandle handle, Forward forward) {
  if (between_calls_ && !CopiesRecords(call)) between_calls_();
  SystemFailure result = forward();
  if (MayChangeFiles(call)) Note(call, handle, result.number);
  return result;
}

void CrashDisk::Note(DiskCall call, FileHandle handle, ErrorNumber result) {
  MemDisk::Image now = inner_.TakeImage();
  for (const auto& [dir, names] : now.names) {
    const std::map<std::string, std::uint64_t>& before = live_.names[dir];
    Moment::NameChange change{dir, {}};
    for (const auto& [name, inode] : names) {
      if (auto was = before.find(name); was == before.end() || was->second != inode) {
        change.names[name] = inode;
      }
    }
    for (const auto& [name, inode] : before) {
      if (!names.contains(name)) change.names[name] = std::nullopt;
    }
    if (!change.names.empty()) pending_.push_back(std::move(change));
  }
  for (const auto& [inode, file] : now.files) seen_[inode] = file;
  if (result == ErrorNumber::kNone && call == DiskCall::kSync) {
    if (std::optional<std::uint64_t> inode = inner_.InodeOf(handle)) {
      durable_.files[*inode] = now.files.at(*inode);
    }
  }
  if (result == ErrorNumber::kNone && call == DiskCall::kSyncFolder) {
    if (std::optional<std::string> dir = inner_.FolderPath(handle)) {
      durable_.names[*dir] = now.names[*dir];
      std::erase_if(pending_, [&](const Moment::NameChange& change) { return change.dir == *dir; });
    }
  }
  PushMoment(std::string(CallName(call)), now.next_inode);
  live_ = std::move(now);
}

std::vector<MemDisk::Image> CrashDisk::CrashStates(const Moment& moment, Tears tears) {
  // The files that some state could name, and of those the ones whose
  // bytes may be lost.
  std::set<std::uint64_t> named;
  for (const auto& [dir, names] : moment.durable.names) {
    for (const auto& [name, inode] : names) named.insert(inode);
  }
  for (const Moment::NameChange& change : moment.pending) {
    for (const auto& [name, inode] : change.names) {
      if (inode) named.insert(*inode);
    }
  }
  std::vector<std::uint64_t> changed;
  for (std::uint64_t inode : named) {
    auto durable = moment.durable.files.find(inode);
    if (durable == moment.durable.files.end() || durable->second != moment.files.at(inode)) {
      changed.push_back(inode);
    }
  }
  // What a crash leaves of a changed file whose bytes are lost: its
  // durable image, or an empty file for one never synced.
  auto lost = [&](std::uint64_t inode) {
    auto durable = moment.durable.files.find(inode);
    if (durable != moment.durable.files.end()) return durable->second;
    const MemDisk::FileImage& live = moment.files.at(inode);
    return MemDisk::FileImage{{}, live.owner, live.group, live.mode};
  };
  // The state of the choices `kept` (a bit for each pending change of
  // names, then one for each changed file), with file `torn` (an index
  // into `changed`), if any, left as `torn_image`; nothing when the names
  // kept reach no such file, so that it would repeat another state.
  const std::size_t choices = moment.pending.size() + changed.size();
  auto state = [&](std::size_t kept, std::optional<std::size_t> torn,
                   const MemDisk::FileImage& torn_image) -> std::optional<MemDisk::Image> {
    MemDisk::Image image;
    image.next_inode = moment.next_inode;
    image.names = moment.durable.names;
    for (std::size_t i = 0; i < moment.pending.size(); ++i) {
      if ((kept >> i & 1U) == 0) continue;
      const Moment::NameChange& change = moment.pending[i];
      std::map<std::string, std::uint64_t>& names = image.names[change.dir];
      for (const auto& [name, inode] : change.names) {
        if (inode) {
          names[name] = *inode;
        } else {
          names.erase(name);
        }
      }
    }
    for (const auto& [dir, names] : image.names) {
      for (const auto& [name, inode] : names) {
        if (image.files.contains(inode)) continue;
        const auto at = std::find(changed.begin(), changed.end(), inode);
        if (at == changed.end()) {
          image.files[inode] = moment.files.at(inode);
          continue;
        }
        const auto index = static_cast<std::size_t>(at - changed.begin());
        if (torn == index) {
          image.files[inode] = torn_image;
        } else if ((kept >> (moment.pending.size() + index) & 1U) != 0) {
          image.files[inode] = moment.files.at(inode);
        } else {
          image.files[inode] = lost(inode);
        }
      }
    }
    if (torn && !image.files.contains(changed[*torn])) return std::nullopt;
    return image;
  };

  std::vector<MemDisk::Image> states;
  for (std::size_t kept = 0; kept < (std::size_t{1} << choices); ++kept) {
    states.push_back(*state(kept, std::nullopt, {}));
  }
  // One file at a time torn, the others kept or lost as before.
  if (tears == Tears::kNone) return states;
  constexpr std::array<std::size_t, 4> kTornAt = {1, 36, 63, 64};
  for (std::size_t index = 0; index < changed.size(); ++index) {
    const MemDisk::FileImage before = lost(changed[index]);
    const MemDisk::FileImage& live = moment.files.at(changed[index]);
    if (live.bytes.size() <= before.bytes.size() ||
        !std::equal(before.bytes.begin(), before.bytes.end(), live.bytes.begin())) {
      continue;  // not grown from its durable bytes
    }
    const std::size_t added = live.bytes.size() - before.bytes.size();
    std::vector<MemDisk::FileImage> torn_images;
    for (std::size_t k : kTornAt) {
      if (k >= added) continue;
      MemDisk::FileImage part = live;
      part.bytes.resize(before.bytes.size() + k);
      torn_images.push_back(std::move(part));
    }
    MemDisk::FileImage zeros = live;
    std::fill(zeros.bytes.begin() + static_cast<std::ptrdiff_t>(before.bytes.size()),
              zeros.bytes.end(), 0);
    if (zeros != live) torn_images.push_back(std::move(zeros));
    const std::size_t own_bit = std::size_t{1} << (moment.pending.size() + index);
    for (const MemDisk::FileImage& tear : torn_images) {
      for (std::size_t kept = 0; kept < (std::size_t{1} << choices); ++kept) {
        if ((kept & own_bit) != 0) continue;  // its own choice is the tear
        if (std::optional<MemDisk::Image> image = state(kept, index, tear)) {
          states.push_back(std::move(*image));
        }
      }
    }
  }
  return states;
}

#define LOGSNIP_CRASH_DISK_ARGUMENTS(...) __VA_ARGS__
#define LOGSNIP_CRASH_DISK_CALL(kind, name, method, parameters, arguments)       \
  SystemFailure CrashDisk::method parameters {                                   \
    return Observe(DiskCall::kind, FirstHandle arguments, [&] {                  \
      return Pass<DiskCall::kind>([&] { return DiskWrapper::method arguments; }, \
                                  LOGSNIP_CRASH_DISK_ARGUMENTS arguments);       \
    });                                                                          \
  }
LOGSNIP_DISK_CALLS(LOGSNIP_CRASH_DISK_CALL)
#undef LOGSNIP_CRASH_DISK_CALL
#undef LOGSNIP_CRASH_DISK_ARGUMENTS

}  // namespace logsnip
