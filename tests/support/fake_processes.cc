// SPDX-License-Identifier: MIT
#include "support/fake_processes.h"

#include <cerrno>
#include <utility>

namespace logsnip {

// Answers each holder query from tables that a test fills beforehand, keyed by inode or by handle.
// Each scan takes the next number, which picks an action to run and then a failure to return; only
// after both are the tables read, so an action can still change what that same scan reports.
void FakeProcesses::SetHolders(std::uint64_t inode, std::vector<FileHolder> holders) {
  by_inode_[inode] = std::move(holders);
}

bool FakeProcesses::SetHolders(const std::string& path, std::vector<FileHolder> holders) {
  const std::optional<FileFacts> facts = disk_.FactsOf(path);
  if (!facts) return false;
  SetHolders(facts->inode, std::move(holders));
  return true;
}

void FakeProcesses::SetHandleHolders(FileHandle handle, std::vector<FileHolder> holders) {
  by_handle_[handle] = std::move(holders);
}

void FakeProcesses::FailScan(int nth, SystemFailure failure) {
  // The number is fixed here: after 2 scans, nth 1 means scan 3. A second failure for the same
  // scan replaces the first.
  failures_[scans_ + nth] = std::move(failure);
}

void FakeProcesses::BeforeScan(int nth, std::function<void()> action) {
  actions_[scans_ + nth] = std::move(action);
}

SystemFailure FakeProcesses::FindHolders(FileHandle handle,
                                         std::chrono::steady_clock::time_point deadline,
                                         const std::function<bool()>& stop, HolderScan* scan) {
  const int number = ++scans_;
  last_deadline_ = deadline;
  if (auto action = actions_.find(number); action != actions_.end()) {
    std::function<void()> run = std::move(action->second);
    // Taken out of the map before it runs, so an action that schedules others does not disturb the
    // entry in use.
    actions_.erase(action);
    run();
  }
  // A failed scan leaves the caller's result untouched.
  if (auto failure = failures_.find(number); failure != failures_.end()) return failure->second;
  const std::optional<std::uint64_t> inode = disk_.InodeOf(handle);
  if (!inode) return {ErrorNumber::kDiskMediaError, EBADF, ""};
  HolderScan found;
  if (auto held = by_inode_.find(*inode); held != by_inode_.end()) found.holders = held->second;
  if (auto held = by_handle_.find(handle); held != by_handle_.end()) {
    found.holders.insert(found.holders.end(), held->second.begin(), held->second.end());
  }
  if (unexaminable_) {
    FileHolder unseen = *unexaminable_;
    unseen.seen = false;
    found.holders.push_back(std::move(unseen));
  }
  found.complete = !incomplete_ && !(stop && stop());
  *scan = std::move(found);
  return {};
}

SystemFailure FakeProcesses::WhoRuns(RunIdentity* identity) {
  *identity = identity_;
  return {};
}

}  // namespace logsnip
