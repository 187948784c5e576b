// SPDX-License-Identifier: MIT
#include "command_line/callers_opening.h"

#include "command_line/job_report.h"
#include "command_line/user_names.h"
#include "errors/error_number.h"
#include "log/path_folder.h"

namespace logsnip {
// Opens callers for reading under the ownership rules, or records why it stays closed.
// OpenCallersIn returns a failure only when a disk step fails; a refusal returns success with
// `link` or `foreign_owner` set and `handle` at -1. Refusal turns those two fields into the
// message, and is also empty after a failure, so the returned failure must be checked first.
std::optional<std::string> CallersOpening::Refusal(const std::string& folder_text) const {
  if (link) {
    return LinkNotFollowedReason(link->target, link->target_folder, UserText(folder_owner));
  }
  if (foreign_owner) {
    return ForeignCallersReason(UserText(*foreign_owner), folder_text, UserText(folder_owner));
  }
  return std::nullopt;
}

JobFailure OpenCallersIn(Folder& folder, const std::string& name, std::uint32_t run_user,
                         bool never_follow, const std::string& folder_text,
                         CallersOpening* opening) {
  Disk& disk = folder.disk();
  *opening = CallersOpening{};
  FileFacts folder_facts;
  if (JobFailure failure = folder.ExamineOpen(folder.handle(), &folder_facts)) {
    failure.path = folder_text;
    return failure;
  }
  opening->folder_owner = folder_facts.owner;
  const bool by_owner = run_user == opening->folder_owner;
  // `never_follow` takes only link following from the owner; the owner check after the open still
  // goes by `by_owner` alone.
  const bool follow = by_owner && !never_follow;
  if (!follow) {
    std::optional<FileFacts> facts;
    if (JobFailure failure = folder.Examine(name, &facts)) return failure;
    if (facts && facts->kind == FileFacts::Kind::kSymbolicLink) {
      CallersOpening::Link link;
      if (JobFailure failure = JobFailureOf(disk.ReadLink(folder.handle(), name, &link.target),
                                            JobAction::kExamine, name)) {
        return failure;
      }
      if (link.target.find('/') != std::string::npos) {
        link.target_folder = FolderOf(link.target);
        // The size test keeps a bare "/" whole. With folder_text "/srv/a", a target folder "../b/"
        // becomes "/srv/a/../b".
        if (link.target_folder.size() > 1 && link.target_folder.ends_with('/')) {
          link.target_folder.pop_back();
        }
        if (!link.target.starts_with('/')) {
          link.target_folder = folder_text + "/" + link.target_folder;
        }
      }
      opening->link = std::move(link);
      return {};
    }
  }
  FileHandle handle = -1;
  // A link put there since Examine is still not followed, because the open itself carries the
  // intent.
  if (JobFailure failure = JobFailureOf(
          disk.OpenInFolder(folder.handle(), name,
                            follow ? OpenIntent::kRead : OpenIntent::kReadNotFollowing, &handle),
          JobAction::kOpen, name)) {
    return failure;
  }
  // Facts come from the open handle, so the owner checked is that of the file to be read, even if
  // the name is replaced meanwhile.
  if (JobFailure failure = folder.ExamineOpen(handle, &opening->facts)) {
    static_cast<void>(disk.Close(handle));
    failure.path = name;
    return failure;
  }
  if (!by_owner && opening->facts.owner != opening->folder_owner) {
    static_cast<void>(disk.Close(handle));
    opening->foreign_owner = opening->facts.owner;
    return {};
  }
  // Set last, so every earlier return leaves -1 and nothing for the caller to close.
  opening->handle = handle;
  return {};
}

}  // namespace logsnip
