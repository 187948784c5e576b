// SPDX-License-Identifier: MIT
#include "support/faulty_disk.h"

#include <algorithm>
#include <utility>

namespace logsnip {

// Counts each disk call by kind and decides from a list of faults whether it is forwarded, failed
// or refused. The methods that set up faults only append to that list; the overrides here go
// through Next, which advances the count, runs the hooks and picks the first matching fault. Most
// overrides leave the rest to FailOr and the two writes to WriteOrFail, while closing, the
// exchange, taking the lock and the lease calls act on the fault themselves. Counts run from
// construction, so a test that adds a fault midway must allow for the calls already made.
void FaultyDisk::FailAt(DiskCall call, int nth, ErrorNumber error, bool and_after) {
  faults_.push_back(Fault{call, nth, error, and_after});
}

void FaultyDisk::FailWritePartWay(int nth, std::size_t stored, ErrorNumber error) {
  FailPartWay(DiskCall::kWrite, nth, stored, error);
}

void FaultyDisk::FailPartWay(DiskCall call, int nth, std::size_t stored, ErrorNumber error) {
  faults_.push_back(Fault{call, nth, error, false, stored});
}

void FaultyDisk::RefuseAt(DiskCall call, int nth, Refusal refusal, bool and_after) {
  // The refusal, not the error, marks this fault: with kNone here, callers must test the refusal
  // before they use the error.
  faults_.push_back(Fault{call, nth, ErrorNumber::kNone, and_after, 0, refusal});
}

void FaultyDisk::BeforeCall(DiskCall call, int nth, std::function<void()> action) {
  hooks_.push_back(Hook{call, nth, std::move(action)});
}

std::optional<FaultyDisk::Fault> FaultyDisk::Next(DiskCall call) {
  // Counted before anything else, so the first call is number 1. The local copy keeps this call's
  // number even if a hook makes calls of the same kind: during call 2 such a nested call becomes
  // 3, and the search below still uses 2.
  int count = ++counts_[Index(call)];
  for (const Hook& hook : hooks_) {
    // Hooks run before the faults are searched, so an action may still add a fault for this very
    // call.
    if (hook.call == call && hook.nth == count) hook.action();
  }
  for (const Fault& fault : faults_) {
    // The first match in the order of adding wins. A fault at nth 2 with and_after matches calls
    // 2, 3 and on, and hides a fault for call 3 added after it.
    if (fault.call == call && (count == fault.nth || (fault.and_after && count > fault.nth))) {
      // A refusal counts here too, even where FailOr then forwards the call.
      ++injected_;
      return fault;
    }
  }
  return std::nullopt;
}

template <typename Forward>
SystemFailure FaultyDisk::FailOr(DiskCall call, Forward forward) {
  std::optional<Fault> fault = Next(call);
  // A refusal has no meaning for the kinds that come through here, so such a call is forwarded as
  // if no fault had matched.
  if (fault.has_value() && !fault->refusal.has_value()) return Injected(*fault);
  return forward();
}

template <typename Write>
SystemFailure FaultyDisk::WriteOrFail(DiskCall call, std::span<const std::uint8_t> bytes,
                                      Write write) {
  std::optional<Fault> fault = Next(call);
  if (!fault.has_value() || fault->refusal.has_value()) return write(bytes);
  // With stored at 0 the inner disk is not called at all. Otherwise the count is capped, since
  // first must not be asked for more than the span holds: 3 of 10 bytes forwards 3, 20 of 10
  // forwards all 10.
  if (fault->stored > 0) {
    // What the inner disk says of the stored part does not matter: the
    // write fails with the chosen error all the same.
    static_cast<void>(write(bytes.first(std::min(fault->stored, bytes.size()))));
  }
  return Injected(*fault);
}

SystemFailure FaultyDisk::Size(FileHandle handle, std::uint64_t* size) {
  return FailOr(DiskCall::kSize, [&] { return DiskWrapper::Size(handle, size); });
}

SystemFailure FaultyDisk::ReadAt(FileHandle handle, std::uint64_t offset,
                                 std::span<std::uint8_t> bytes, std::size_t* count) {
  return FailOr(DiskCall::kRead, [&] { return DiskWrapper::ReadAt(handle, offset, bytes, count); });
}

SystemFailure FaultyDisk::WriteAt(FileHandle handle, std::uint64_t offset,
                                  std::span<const std::uint8_t> bytes) {
  // The lambda takes the bytes as a parameter because WriteOrFail may pass only the leading part;
  // the offset stays the same, so that part lands where the whole write would have begun.
  return WriteOrFail(DiskCall::kWrite, bytes, [&](std::span<const std::uint8_t> stored) {
    return DiskWrapper::WriteAt(handle, offset, stored);
  });
}

SystemFailure FaultyDisk::Append(FileHandle handle, std::span<const std::uint8_t> bytes) {
  return WriteOrFail(DiskCall::kAppend, bytes, [&](std::span<const std::uint8_t> stored) {
    return DiskWrapper::Append(handle, stored);
  });
}

SystemFailure FaultyDisk::Truncate(FileHandle handle, std::uint64_t length) {
  return FailOr(DiskCall::kTruncate, [&] { return DiskWrapper::Truncate(handle, length); });
}

SystemFailure FaultyDisk::Close(FileHandle handle) {
  std::optional<Fault> fault = Next(DiskCall::kClose);
  SystemFailure closed = DiskWrapper::Close(handle);  // the handle is gone either way
  // An injected error hides whatever the inner close returned.
  return fault.has_value() ? Injected(*fault) : closed;
}

SystemFailure FaultyDisk::Sync(FileHandle handle) {
  return FailOr(DiskCall::kSync, [&] { return DiskWrapper::Sync(handle); });
}

SystemFailure FaultyDisk::OpenFolder(const std::string& dir, FileHandle* folder) {
  return FailOr(DiskCall::kOpenFolder, [&] { return DiskWrapper::OpenFolder(dir, folder); });
}

SystemFailure FaultyDisk::ListFolder(FileHandle folder, std::vector<std::string>* names) {
  return FailOr(DiskCall::kListFolder, [&] { return DiskWrapper::ListFolder(folder, names); });
}

SystemFailure FaultyDisk::Examine(FileHandle folder, const std::string& name, LinkFacts links,
                                  FileFacts* facts) {
  return FailOr(DiskCall::kExamine,
                [&] { return DiskWrapper::Examine(folder, name, links, facts); });
}

SystemFailure FaultyDisk::ExamineOpen(FileHandle handle, FileFacts* facts) {
  return FailOr(DiskCall::kExamineOpen, [&] { return DiskWrapper::ExamineOpen(handle, facts); });
}

SystemFailure FaultyDisk::ReadLink(FileHandle folder, const std::string& name,
                                   std::string* target) {
  return FailOr(DiskCall::kReadLink, [&] { return DiskWrapper::ReadLink(folder, name, target); });
}

SystemFailure FaultyDisk::OpenInFolder(FileHandle folder, const std::string& name,
                                       OpenIntent intent, FileHandle* handle) {
  return FailOr(DiskCall::kOpenInFolder,
                [&] { return DiskWrapper::OpenInFolder(folder, name, intent, handle); });
}

SystemFailure FaultyDisk::CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) {
  return FailOr(DiskCall::kCreateUnnamed,
                [&] { return DiskWrapper::CreateUnnamed(folder, handle, supported); });
}

SystemFailure FaultyDisk::CreateInFolder(FileHandle folder, const std::string& name,
                                         NewFileAccess access, FileHandle* handle) {
  return FailOr(DiskCall::kCreateInFolder,
                [&] { return DiskWrapper::CreateInFolder(folder, name, access, handle); });
}

SystemFailure FaultyDisk::LinkInFolder(FileHandle handle, FileHandle folder,
                                       const std::string& name) {
  return FailOr(DiskCall::kLinkInFolder,
                [&] { return DiskWrapper::LinkInFolder(handle, folder, name); });
}

SystemFailure FaultyDisk::PublishInFolder(FileHandle folder, const std::string& from,
                                          const std::string& to, bool* from_left) {
  return FailOr(DiskCall::kPublishInFolder,
                [&] { return DiskWrapper::PublishInFolder(folder, from, to, from_left); });
}

SystemFailure FaultyDisk::RemoveFromFolder(FileHandle folder, const std::string& name) {
  return FailOr(DiskCall::kRemoveFromFolder,
                [&] { return DiskWrapper::RemoveFromFolder(folder, name); });
}

SystemFailure FaultyDisk::SyncFolder(FileHandle folder) {
  return FailOr(DiskCall::kSyncFolder, [&] { return DiskWrapper::SyncFolder(folder); });
}

SystemFailure FaultyDisk::SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                                       std::uint32_t mode) {
  return FailOr(DiskCall::kSetOwnership,
                [&] { return DiskWrapper::SetOwnership(handle, owner, group, mode); });
}

SystemFailure FaultyDisk::ExchangeInFolder(FileHandle folder, const std::string& a,
                                           const std::string& b, bool* supported) {
  std::optional<Fault> fault = Next(DiskCall::kExchangeInFolder);
  if (!fault.has_value()) return DiskWrapper::ExchangeInFolder(folder, a, b, supported);
  // A plain fault returns its error and leaves supported untouched. Either kind of refusal falls
  // through to a success that says not supported.
  if (!fault->refusal.has_value()) return Injected(*fault);
  *supported = false;
  return {};
}

SystemFailure FaultyDisk::LockFolder(FileHandle folder, bool* locked) {
  std::optional<Fault> fault = Next(DiskCall::kLockFolder);
  if (!fault.has_value()) return DiskWrapper::LockFolder(folder, locked);
  // Both kinds of refusal end as a success with locked false, so the caller has to look at locked,
  // not just the result.
  if (!fault->refusal.has_value()) return Injected(*fault);
  *locked = false;
  return {};
}

SystemFailure FaultyDisk::UnlockFolder(FileHandle folder) {
  return FailOr(DiskCall::kUnlockFolder, [&] { return DiskWrapper::UnlockFolder(folder); });
}

SystemFailure FaultyDisk::TakeWriteLease(FileHandle handle, bool* taken, bool* supported) {
  std::optional<Fault> fault = Next(DiskCall::kTakeWriteLease);
  if (!fault.has_value()) return DiskWrapper::TakeWriteLease(handle, taken, supported);
  // Past this line the call is refused: kHeldElsewhere gives taken false with supported true, and
  // kUnsupported gives false for both.
  if (!fault->refusal.has_value()) return Injected(*fault);
  *taken = false;
  *supported = *fault->refusal == Refusal::kHeldElsewhere;
  return {};
}

SystemFailure FaultyDisk::ReleaseLease(FileHandle handle, bool* broken) {
  std::optional<Fault> fault = Next(DiskCall::kReleaseLease);
  if (!fault.has_value()) return DiskWrapper::ReleaseLease(handle, broken);
  // An injected error returns before the inner disk is reached, so the lease is not released
  // underneath, unlike with a refusal.
  if (!fault->refusal.has_value()) return Injected(*fault);
  // The lease is let go underneath all the same, so that it does not
  // outlive the job; what it says is replaced.
  static_cast<void>(DiskWrapper::ReleaseLease(handle, broken));
  *broken = true;
  return {};
}

}  // namespace logsnip
