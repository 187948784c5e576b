// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_USER_NAMES_H_
#define LOGSNIP_COMMAND_LINE_USER_NAMES_H_

#include <cstdint>
#include <string>

namespace logsnip {

// "user NAME" for user number `user` where the system has a name for it,
// else "user N"; the name shown as ShownName shows it. Never fails.
std::string UserText(std::uint32_t user);

// "group NAME" for group number `group`, as UserText. Never fails.
std::string GroupText(std::uint32_t group);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_USER_NAMES_H_
