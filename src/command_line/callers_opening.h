// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_CALLERS_OPENING_H_
#define LOGSNIP_COMMAND_LINE_CALLERS_OPENING_H_

#include <cstdint>
#include <optional>
#include <string>

#include "command_line/folder.h"
#include "command_line/job_failure.h"
#include "log/disk.h"

namespace logsnip {

// Callers as the command-line form opens it for reading, or why it does
// not: only the folder's owner follows a symbolic link (and not even the
// owner where `never_follow`), and anyone else reads only a callers of the
// folder's owner, so that a file planted in the owner's folder is never
// read for another user.
struct CallersOpening {
  FileHandle handle = -1;  // open for reading, the caller's to close; -1 when refused
  FileFacts facts;         // of the file open as `handle`
  std::uint32_t folder_owner = 0;
  // Callers is a symbolic link that the run does not follow: where it
  // points, as written, and the folder of that place to give with -C
  // (empty when the target has no folder part).
  struct Link {
    std::string target;
    std::string target_folder;
  };
  std::optional<Link> link;
  // Callers belongs to this user, not to the folder's owner.
  std::optional<std::uint32_t> foreign_owner;

  // Why callers is not read, for a message about callers in the folder
  // named `folder_text`, or nothing when it is open. Does not fail.
  std::optional<std::string> Refusal(const std::string& folder_text) const;
};

// Opens callers, the entry `name` of `folder`, for reading by `run_user`
// as CallersOpening says; `folder_text` is how the folder is named in
// messages (a relative link target's folder is given beside it). Into
// `*opening`; the disk's failure.
JobFailure OpenCallersIn(Folder& folder, const std::string& name, std::uint32_t run_user,
                         bool never_follow, const std::string& folder_text,
                         CallersOpening* opening);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_CALLERS_OPENING_H_
