// SPDX-License-Identifier: MIT
#include "support/crash_disk.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string_view>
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
  // A changing call left out here would show up only at the next listed call, and under that
  // call's name. kCreateUnnamed is such a case: it adds no name, and Note picks up its file later.
  switch (call) {
    case DiskCall::kCreate:
    case DiskCall::kWrite:
    case DiskCall::kTruncate:
    case DiskCall::kSync:
    case DiskCall::kSyncDirectory:
    case DiskCall::kPublish:
    case DiskCall::kReplace:
    case DiskCall::kRemove:
    case DiskCall::kAppend:
    case DiskCall::kCreateInFolder:
    case DiskCall::kLinkInFolder:
    case DiskCall::kPublishInFolder:
    case DiskCall::kReplaceInFolder:
    case DiskCall::kRemoveFromFolder:
    case DiskCall::kSyncFolder:
    case DiskCall::kSetOwnership: return true;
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
  // Goes straight to inner_, so an append made from the BetweenCalls action does not trigger that
  // action again.
  if (!inner_.AppendToFile(path, bytes)) return std::nullopt;
  const std::uint64_t inode = inner_.FactsOf(path).value().inode;
  const MemDisk::Image now = inner_.TakeImage();
  // The whole file becomes durable, including earlier writes by the job that were not yet synced.
  // Its name does not: a pending rename stays pending.
  durable_.files[inode] = seen_[inode] = now.files.at(inode);
  ++appends_;
  moments_.push_back({"an append to " + path, appends_, durable_, pending_, seen_, now.next_inode});
  return inode;
}

template <typename Forward>
ErrorNumber CrashDisk::Observe(DiskCall call, FileHandle handle, Forward forward) {
  if (between_calls_ && !CopiesRecords(call)) between_calls_();
  const ErrorNumber result = forward();
  // Noted whatever the result, since a call that fails may still have changed something.
  if (MayChangeFiles(call)) Note(call, handle, result);
  return result;
}

void CrashDisk::Note(DiskCall call, FileHandle handle, ErrorNumber result) {
  MemDisk::Image now = inner_.TakeImage();
  // Each directory's differences form one change, so a rename is kept or lost as a whole. Renaming
  // "t" (inode 7) over "a" gives {a: 7, t: nothing}.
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
  // Entries are overwritten but not erased, so a file that has lost its last name can still be
  // restored by a state in which the removal was lost.
  for (const auto& [inode, file] : now.files) seen_[inode] = file;
  if (result == ErrorNumber::kNone && call == DiskCall::kSync) {
    if (std::optional<std::uint64_t> inode = inner_.InodeOf(handle)) {
      durable_.files[*inode] = now.files.at(*inode);
    }
  }
  if (result == ErrorNumber::kNone && call == DiskCall::kSyncFolder) {
    if (std::optional<std::string> dir = inner_.FolderPath(handle)) {
      // Only this directory's names become durable; pending changes in others remain. The files'
      // bytes are untouched, so a durable name may still lead to lost contents.
      durable_.names[*dir] = now.names[*dir];
      std::erase_if(pending_, [&](const Moment::NameChange& change) { return change.dir == *dir; });
    }
  }
  moments_.push_back(
      {std::string(CallName(call)), appends_, durable_, pending_, seen_, now.next_inode});
  live_ = std::move(now);
}

std::vector<MemDisk::Image> CrashDisk::CrashStates(const Moment& moment) {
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
  // A file counts as changed when it was never synced or differs from its synced image. The others
  // look the same either way and need no choice.
  std::vector<std::uint64_t> changed;
  for (std::uint64_t inode : named) {
    auto durable = moment.durable.files.find(inode);
    if (durable == moment.durable.files.end() || durable->second != moment.files.at(inode)) {
      changed.push_back(inode);
    }
  }
  const std::size_t choices = moment.pending.size() + changed.size();
  std::vector<MemDisk::Image> states;
  // Each bit of `kept` is one choice: the low bits are pending name changes, the next ones changed
  // files. Two changes and one file give 8 states; kept = 5 keeps the first change and the file's
  // bytes. The number of states doubles with each choice, so runs must leave few things unsynced.
  for (std::size_t kept = 0; kept < (std::size_t{1} << choices); ++kept) {
    MemDisk::Image image;
    image.next_inode = moment.next_inode;
    image.names = moment.durable.names;
    // Applied in the order made, so a later change to the same name wins. Erasing a name whose
    // creation was lost does nothing.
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
        // Two names can share an inode; its contents are settled once.
        if (image.files.contains(inode)) continue;
        const MemDisk::FileImage& live = moment.files.at(inode);
        const auto at = std::find(changed.begin(), changed.end(), inode);
        const bool stays =
            at != changed.end() &&
            (kept >> (moment.pending.size() + static_cast<std::size_t>(at - changed.begin())) &
             1U) != 0;
        auto durable = moment.durable.files.find(inode);
        if (at == changed.end() || stays) {
          image.files[inode] = live;
        } else if (durable != moment.durable.files.end()) {
          image.files[inode] = durable->second;
        } else {
          // A file that was never synced, and whose bytes are lost, is still named here: it comes
          // back empty, with its last seen owner, group and mode.
          image.files[inode] = {{}, live.owner, live.group, live.mode};
        }
      }
    }
    states.push_back(std::move(image));
  }
  return states;
}

// `arguments` carries its own parentheses, so `FirstHandle arguments` becomes a call such as
// FirstHandle(handle, offset, bytes). A call added to the list gets its override here by itself,
// but CopiesRecords and MayChangeFiles must be extended by hand: their default branches hide an
// omission from the compiler.
#define LOGSNIP_CRASH_DISK_CALL(kind, name, method, parameters, arguments) \
  ErrorNumber CrashDisk::method parameters {                               \
    return Observe(DiskCall::kind, FirstHandle arguments,                  \
                   [&] { return DiskWrapper::method arguments; });         \
  }
LOGSNIP_DISK_CALLS(LOGSNIP_CRASH_DISK_CALL)
#undef LOGSNIP_CRASH_DISK_CALL

}  // namespace logsnip
