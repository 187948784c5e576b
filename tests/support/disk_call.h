// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_DISK_CALL_H_
#define LOGSNIP_TESTS_SUPPORT_DISK_CALL_H_

// The kinds of Disk calls, for call logs and fault switches, kept in step
// with the Disk interface by the compiler (see disk_call.cc).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log/disk.h"

// Every virtual call of Disk, one line each: the kind's enumerator, its name
// in messages, the member function, its parameters, and the arguments that
// pass them on, in the order of the kinds' numbers. Adding a call to Disk
// means adding its line here.
#define LOGSNIP_DISK_CALLS(X)                                                                      \
  X(kSize, "size", Size, (FileHandle handle, std::uint64_t * size), (handle, size))                \
  X(kRead, "read", ReadAt,                                                                         \
    (FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes, std::size_t * count), \
    (handle, offset, bytes, count))                                                                \
  X(kWrite, "write", WriteAt,                                                                      \
    (FileHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes),                \
    (handle, offset, bytes))                                                                       \
  X(kTruncate, "truncate", Truncate, (FileHandle handle, std::uint64_t length), (handle, length))  \
  X(kClose, "close", Close, (FileHandle handle), (handle))                                         \
  X(kSync, "sync", Sync, (FileHandle handle), (handle))                                            \
  X(kAppend, "append", Append, (FileHandle handle, std::span<const std::uint8_t> bytes),           \
    (handle, bytes))                                                                               \
  X(kOpenFolder, "open-folder", OpenFolder, (const std::string& dir, FileHandle* folder),          \
    (dir, folder))                                                                                 \
  X(kListFolder, "list-folder", ListFolder, (FileHandle folder, std::vector<std::string> * names), \
    (folder, names))                                                                               \
  X(kExamine, "examine", Examine,                                                                  \
    (FileHandle folder, const std::string& name, LinkFacts links, FileFacts* facts),               \
    (folder, name, links, facts))                                                                  \
  X(kExamineOpen, "examine-open", ExamineOpen, (FileHandle handle, FileFacts * facts),             \
    (handle, facts))                                                                               \
  X(kReadLink, "read-link", ReadLink,                                                              \
    (FileHandle folder, const std::string& name, std::string* target), (folder, name, target))     \
  X(kOpenInFolder, "open-in-folder", OpenInFolder,                                                 \
    (FileHandle folder, const std::string& name, OpenIntent intent, FileHandle* handle),           \
    (folder, name, intent, handle))                                                                \
  X(kCreateUnnamed, "create-unnamed", CreateUnnamed,                                               \
    (FileHandle folder, FileHandle * handle, bool* supported), (folder, handle, supported))        \
  X(kCreateInFolder, "create-in-folder", CreateInFolder,                                           \
    (FileHandle folder, const std::string& name, NewFileAccess access, FileHandle* handle),        \
    (folder, name, access, handle))                                                                \
  X(kLinkInFolder, "link-in-folder", LinkInFolder,                                                 \
    (FileHandle handle, FileHandle folder, const std::string& name), (handle, folder, name))       \
  X(kPublishInFolder, "publish-in-folder", PublishInFolder,                                        \
    (FileHandle folder, const std::string& from, const std::string& to, bool* from_left),          \
    (folder, from, to, from_left))                                                                 \
  X(kRemoveFromFolder, "remove-from-folder", RemoveFromFolder,                                     \
    (FileHandle folder, const std::string& name), (folder, name))                                  \
  X(kSyncFolder, "sync-folder", SyncFolder, (FileHandle folder), (folder))                         \
  X(kSetOwnership, "set-ownership", SetOwnership,                                                  \
    (FileHandle handle, std::uint32_t owner, std::uint32_t group, std::uint32_t mode),             \
    (handle, owner, group, mode))                                                                  \
  X(kExchangeInFolder, "exchange-in-folder", ExchangeInFolder,                                     \
    (FileHandle folder, const std::string& a, const std::string& b, bool* supported),              \
    (folder, a, b, supported))                                                                     \
  X(kLockFolder, "lock-folder", LockFolder, (FileHandle folder, bool* locked), (folder, locked))   \
  X(kUnlockFolder, "unlock-folder", UnlockFolder, (FileHandle folder), (folder))                   \
  X(kTakeWriteLease, "take-write-lease", TakeWriteLease,                                           \
    (FileHandle handle, bool* taken, bool* supported), (handle, taken, supported))                 \
  X(kReleaseLease, "release-lease", ReleaseLease, (FileHandle handle, bool* broken),               \
    (handle, broken))

// Declares, in a class derived from Disk, the override of one listed call:
// write LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_OVERRIDE) in the class body.
#define LOGSNIP_DISK_CALL_OVERRIDE(kind, name, method, parameters, arguments) \
  SystemFailure method parameters override;

namespace logsnip {

// One enumerator per line of LOGSNIP_DISK_CALLS, in its order.
enum class DiskCall : std::uint8_t {
// Keeps the first of the five fields and adds a comma, so each line of the list becomes one
// enumerator and the comma after the last is allowed. Numbering starts at 0 and has no gaps: kSize
// is 0, kRead 1, kWrite 2, and kReleaseLease, the last of 25, is 24. Giving a kind an explicit
// value would break this, because the numbers serve as array indices, here in CallName and in the
// per-kind counters of OpsWithLines.
#define LOGSNIP_DISK_CALL_KIND(kind, name, method, parameters, arguments) kind,
  LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_KIND)
#undef LOGSNIP_DISK_CALL_KIND
};

// How many kinds there are.
inline constexpr int kDiskCallKinds = 0
#define LOGSNIP_DISK_CALL_ONE(kind, name, method, parameters, arguments) +1
    LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_ONE)
#undef LOGSNIP_DISK_CALL_ONE
    ;

// The name of a kind of disk call, for messages ("find", "write", ...).
constexpr std::string_view CallName(DiskCall call) {
  // Expands the same list as the enum, so the name at index i belongs to the enumerator with value
  // i and no second table has to be kept in order. The size comes from that list too, which leaves
  // no entry empty. The views point at string literals, which live as long as the program, so a
  // returned name stays valid after the call. Being constexpr, the table can be read at compile
  // time, as the check for distinct names in disk_call.cc does.
  constexpr std::array<std::string_view, kDiskCallKinds> kNames = {
#define LOGSNIP_DISK_CALL_NAME(kind, name, method, parameters, arguments) name,
      LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_NAME)
#undef LOGSNIP_DISK_CALL_NAME
  };
  // A scoped enum does not convert to an index by itself, hence the cast. For kWrite it gives 2,
  // and entry 2 is "write". The subscript is not checked at run time, so `call` must be one of the
  // listed kinds: a number cast to DiskCall has to lie from 0 to kDiskCallKinds - 1, now 24, the
  // range the loop in NamesAreDistinct keeps to. In a constant expression a value beyond that does
  // not compile.
  return kNames[static_cast<std::size_t>(call)];
}

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_DISK_CALL_H_
