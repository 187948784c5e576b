// SPDX-License-Identifier: MIT
#include "command_line/job_report.h"

#include <cstring>

#include "command_line/name_text.h"
#include "command_line/user_names.h"
#include "log/callers_names.h"
#include "log/record_file.h"

namespace logsnip {
namespace {

// 64 characters with the bytes that a terminal would act on shown as
// \xNN, and a backslash and a quote escaped.
std::string ShownSafely(const LogRecord& record) {
  std::string text = "\"";
  constexpr char kHex[] = "0123456789abcdef";
  for (std::uint8_t byte : record) {
    // Escaping the backslash itself keeps the text unambiguous: a single backslash before an x can
    // only come from a byte shown in hex.
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 32 && byte < 127) {
      text += static_cast<char>(byte);
    } else {
      text += "\\x";
      // The high four bits give the first digit and the low four the second: byte 27 is 1 * 16 +
      // 11, shown as \x1b.
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text + "\"";
}

// The byte count is worked out from the number of kept records by WrittenLength, not read from a
// file, so the line can be made when nothing was written.
std::string TallyLine(std::string_view name, const CopyTally& tally, bool there) {
  return std::string(name) + (there ? ": there already, " : ": ") + std::to_string(tally.kept) +
         " records kept, " + std::to_string(tally.dropped_filler) + " filler and " +
         std::to_string(tally.dropped_triple_zero) + " triple-zero records dropped, " +
         std::to_string(WrittenLength(tally.kept)) + " bytes\n";
}

}  // namespace

// FileLine("callers", 3, 192) gives "callers: 3 records, 192 bytes"; with `there` set, "there
// already, " comes before the 3.
std::string FileLine(std::string_view name, std::int64_t records, std::uint64_t bytes, bool there) {
  return std::string(name) + (there ? ": there already, " : ": ") + std::to_string(records) +
         " records, " + std::to_string(bytes) + " bytes\n";
}

// The first line leaves `there` at false, because callers is what the run reads, while the two
// tally lines are for outputs that an earlier run may have left.
std::string DryRunReport(const DryRun& dry_run) {
  return FileLine(kCallersName, dry_run.record_count, dry_run.callers_bytes) + "cut record " +
         std::to_string(dry_run.cut_record) + ": " + ShownSafely(dry_run.cut) + "\n" +
         TallyLine(dry_run.saved_name, dry_run.saved_tally, dry_run.saved_there) +
         TallyLine(dry_run.new_name, dry_run.new_tally, dry_run.new_there) +
         "dry run: nothing created\n";
}

// Only `what` goes through ShownName here. `message` is put in as it is, so names inside it must
// have been through ShownName already, as the functions below do for the names they repeat.
std::string FailureMessage(std::string_view what, std::string_view message) {
  return "logsnip: " + (what.empty() ? std::string("(empty name)") : ShownName(what)) + ": " +
         std::string(message) + "\n";
}

// The text is not passed through ShownName again, since FailureText has already quoted the names
// in it.
std::string FailureLine(std::string_view text) {
  return "logsnip: " + std::string(text) + "\n";
}

namespace {

// What was being done, as "cannot ..." goes on.
std::string_view ActionText(JobAction action) {
  // There is no default case, so a compiler that checks switches over enums can point out a new
  // JobAction without a text.
  switch (action) {
    case JobAction::kOpenFolder: return "open folder";
    case JobAction::kListFolder: return "read folder";
    case JobAction::kExamine: return "examine";
    case JobAction::kOpen: return "open";
    case JobAction::kRead: return "read";
    case JobAction::kCreate: return "create";
    case JobAction::kWrite: return "write";
    case JobAction::kSync: return "sync";
    case JobAction::kSyncFolder: return "sync folder";
    case JobAction::kName: return "name";
    case JobAction::kExchange: return "exchange";
    case JobAction::kRemove: return "remove";
    case JobAction::kLock: return "lock folder";
    case JobAction::kLease: return "take or give up a lease on";
    case JobAction::kOwn: return "set owner and permissions of";
    case JobAction::kCheckName: return "use the name";
  }
  // Reached only by a value that is none of the enumerators.
  return "use";
}

std::string Quoted(std::string_view text) {
  return "'" + ShownName(text) + "'";
}

}  // namespace

// FailureText comes here last, when there is neither an errno nor a rule in words. The views are
// of string literals, so they stay valid for the caller.
std::string_view ReasonOf(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::kIllegalFunctionCall: return "a call outside what logsnip can do";
    case ErrorNumber::kOverflow: return "more records than logsnip can count";
    case ErrorNumber::kFileNotFound: return "No such file";
    case ErrorNumber::kFileAlreadyExists: return "File exists";
    case ErrorNumber::kDiskFull: return "No space left on device";
    case ErrorNumber::kBadFileName:
      return "the name breaks the name rules (see FILE NAMES in logsnip(1))";
    case ErrorNumber::kTooManyFiles: return "Too many open files";
    case ErrorNumber::kDiskWriteProtect: return "Permission denied";
    case ErrorNumber::kDiskNotReady: return "No such folder";
    case ErrorNumber::kDiskMediaError: return "Input/output error";
    // These numbers have no words of their own and share the general text below with values
    // outside the enum.
    case ErrorNumber::kNone:
    case ErrorNumber::kBadFileNumber:
    case ErrorNumber::kFileAlreadyOpen:
    case ErrorNumber::kBadRecordNumber: break;
  }
  return "a failure the system did not explain";
}

// For kCreate with path "tmp1", file and shown file "callers.new", errno EACCES and hint "try
// again", the text is "cannot create 'tmp1' for 'callers.new': Permission denied; try again (error
// N)", with N the program's number.
std::string FailureText(const JobFailure& failure, std::string_view shown_file,
                        std::string_view hint) {
  std::string text = "cannot " + std::string(ActionText(failure.action)) + " ";
  // The comparison is with the failure's own file, not with `shown_file`, which may spell the same
  // file differently and would then bring in a needless "for".
  const bool own_path = !failure.path.empty() && failure.path != failure.file;
  if (own_path) {
    text += Quoted(failure.path) + " for ";
  }
  text += shown_file.empty() ? std::string("(empty name)") : Quoted(shown_file);
  // Without this, "cannot open" would not say that the file was wanted for reading; kCreate and
  // kWrite have verbs of their own.
  if (failure.action == JobAction::kOpen) text += " for reading";
  text += ": ";
  // The most exact reason wins: the system's errno, then the broken rule in words, then the
  // general words for the number.
  if (failure.system_error != 0) {
    // The text is copied at once, since a later strerror call may overwrite the buffer it returns.
    text += std::strerror(failure.system_error);
  } else if (!failure.rule.empty()) {
    text += failure.rule;
  } else {
    text += ReasonOf(failure.number);
  }
  if (!hint.empty()) text += "; " + std::string(hint);
  text += " (error " + std::to_string(ToInt(failure.number)) + ")";
  return text;
}

// `dates` is joined directly to the date, so it must bring its own separator. The note has no
// "logsnip: " in front, unlike the failure messages.
std::string NothingToCutNote(std::string_view date, std::string_view dates,
                             std::string_view saved_there) {
  std::string note = "nothing to cut in callers: no record dated on or before " + ShownName(date) +
                     std::string(dates) + "; nothing was created";
  if (!saved_there.empty()) {
    note += ", and " + ShownName(saved_there) + " is there already from an earlier run";
  }
  return note + "\n";
}

// With the new log under kNewCallersName the two names share one "are kept"; under another name
// the message must say which, and why the usual one was not used.
std::string NotReplacedMessage(std::string_view why, std::string_view saved_name,
                               std::string_view new_log_name) {
  std::string kept = ShownName(saved_name) + " and " + std::string(kNewCallersName) + " are kept";
  if (new_log_name != kNewCallersName) {
    kept = ShownName(saved_name) + " is kept, and the new log as " + ShownName(new_log_name) +
           ", since a file has the name " + std::string(kNewCallersName);
  }
  return FailureMessage(kCallersName, "not replaced: " + std::string(why) + "; " + kept);
}

std::string ReplaceRefusedMessage(std::string_view why) {
  return FailureMessage(kCallersName,
                        "--replace refused: " + std::string(why) + "; nothing was created");
}

namespace {

// Where to run logsnip instead of through a link into `target_folder`.
std::string LogFolderHint(std::string_view target_folder) {
  // The folder is shown by ShownName but not quoted for a shell.
  return "run logsnip in the log's own folder (-C " + ShownName(target_folder) + ")";
}

}  // namespace

std::string SymbolicLinkReason(std::string_view target, std::string_view target_folder) {
  std::string why = "it is a symbolic link to " + ShownName(target) +
                    ", and a replace would put a plain file in place of the link while the "
                    "logger writes on to " +
                    ShownName(target);
  // A link within the folder has no other folder to point to, so the reason ends without a hint.
  if (!target_folder.empty()) why += ": " + LogFolderHint(target_folder);
  return why;
}

std::string LinkNotFollowedReason(std::string_view target, std::string_view target_folder,
                                  std::string_view folder_owner) {
  // The text starts with a verb, so the caller must put the file's name before it.
  return "is a symbolic link to " + ShownName(target) +
         ", and a run by another user than the folder's owner (" + std::string(folder_owner) +
         ") follows none: " +
         (target_folder.empty() ? "run logsnip as " + std::string(folder_owner)
                                : LogFolderHint(target_folder));
}

// Like the reason above, it starts with a verb and needs the file's name before it. The owners are
// put in as given, already made readable by UserText, while the folder goes through ShownName
// here.
std::string ForeignCallersReason(std::string_view callers_owner, std::string_view folder,
                                 std::string_view folder_owner) {
  return "belongs to " + std::string(callers_owner) + " and its folder " + ShownName(folder) +
         " to " + std::string(folder_owner) +
         ": a run by another user than the folder's owner reads only a callers of the folder's "
         "owner";
}

// Root can always be advised. The owner is offered as well unless it is user 0, where "as root or
// as" would name the same user twice.
std::string OwnerReason(std::uint32_t owner, std::uint32_t group, std::uint32_t user) {
  return "the new callers must belong to " + UserText(owner) + " and " + GroupText(group) +
         " as callers does, and " + UserText(user) +
         " may not give a file to them: run logsnip as root" +
         (owner == 0 ? std::string() : " or as " + UserText(owner));
}

std::string ProcessText(const FileHolder& holder) {
  // This must come first: WaitUntilNoHolder makes such a holder as pid 0 with an empty command and
  // `seen` false, which would otherwise read as a process 0 with hidden files.
  if (holder.pid == 0) return "a process that logsnip had no time to look at";
  std::string text =
      "process " + std::to_string(holder.pid) + " (" + ShownName(holder.command) + ")";
  // The closing comma ends the inserted clause, so that HolderReason can go straight on with " has
  // it open".
  if (!holder.seen) text += ", whose open files logsnip may not see,";
  return text;
}

// `process` is a phrase as ProcessText gives it: with "process 4242 (logger)" and 5 seconds this
// begins "process 4242 (logger) has it open (waited 5 s)".
std::string HolderReason(std::string_view process, std::chrono::seconds wait) {
  return std::string(process) + " has it open (waited " + std::to_string(wait.count()) +
         " s); a writer must open callers for each record and close it again (see logsnip(1))";
}

// Both forms say first that the replace itself was done. They differ in what is left to do: with
// `kept_in` empty the late records are in callers already, otherwise the user must run the same
// command again to have them added.
std::string ReplacedButFailedMessage(std::string_view what_failed, std::string_view kept_in) {
  if (kept_in.empty()) {
    return FailureMessage(kCallersName, "was replaced, but " + std::string(what_failed) +
                                            "; the records written to the old callers "
                                            "meanwhile are in callers");
  }
  return FailureMessage(kCallersName, "was replaced, but " + std::string(what_failed) +
                                          "; the records written to the old callers meanwhile "
                                          "are kept in " +
                                          std::string(kept_in) +
                                          ", which the same command run again adds to "
                                          "callers");
}

// A whole line with its own prefix, since it follows a failure message that has already ended its
// line.
std::string DryRunStoppedMessage() {
  return "logsnip: dry run: a run would stop there; nothing was created\n";
}

// A line of the report, so it begins with the file's name and not with "logsnip: "; a count of 0
// is still printed.
std::string EarlierReplaceLine(std::int64_t late_records) {
  return std::string(kCallersName) +
         ": the replace of an earlier run is finished: " + std::to_string(late_records) +
         " late records added\n";
}

}  // namespace logsnip
