// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_PATH_FOLDER_H_
#define LOGSNIP_LOG_PATH_FOLDER_H_

#include <string>
#include <string_view>

namespace logsnip {

// The folder that holds the file at `path`, as the path spells it:
// everything up to and including its last "/" ("logs/" for "logs/x.log",
// "/" for "/x.log"), or "." for a bare name.
std::string FolderOf(std::string_view path);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_PATH_FOLDER_H_
