// SPDX-License-Identifier: MIT
#include "command_line/user_names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "command_line/name_text.h"

namespace logsnip {
namespace {

// The buffer a look-up starts with, and the most it grows to.
constexpr long kFirstBuffer = 1024;
constexpr long kLargestBuffer = 1L << 20;

// Looks `id` up with `find` (getpwuid_r or getgrgid_r), growing the buffer
// while the system asks for more; `name_of` takes the name from the entry.
template <typename Entry, typename Find, typename NameOf>
std::string Lookup(std::uint32_t id, long size_hint, Find find, NameOf name_of) {
  long size = size_hint > 0 ? size_hint : kFirstBuffer;
  while (size <= kLargestBuffer) {
    std::vector<char> buffer(static_cast<std::size_t>(size));
    Entry entry{};
    Entry* found = nullptr;
    const int error = find(id, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      size *= 2;
      continue;
    }
    if (error != 0 || found == nullptr || name_of(*found) == nullptr || *name_of(*found) == '\0') {
      return "";
    }
    return name_of(*found);
  }
  return "";
}

}  // namespace

std::string UserText(std::uint32_t user) {
  const std::string name = Lookup<passwd>(
      user, sysconf(_SC_GETPW_R_SIZE_MAX),
      [](std::uint32_t id, passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return getpwuid_r(id, entry, buffer, size, found);
      },
      [](const passwd& entry) { return entry.pw_name; });
  return "user " + (name.empty() ? std::to_string(user) : ShownName(name));
}

std::string GroupText(std::uint32_t group) {
  const std::string name = Lookup<struct group>(
      group, sysconf(_SC_GETGR_R_SIZE_MAX),
      [](std::uint32_t id, struct group* entry, char* buffer, std::size_t size,
         struct group** found) { return getgrgid_r(id, entry, buffer, size, found); },
      [](const struct group& entry) { return entry.gr_name; });
  return "group " + (name.empty() ? std::to_string(group) : ShownName(name));
}

}  // namespace logsnip
