// SPDX-License-Identifier: MIT
#include "command_line/temporary_output.h"

#include <unistd.h>

#include <utility>

#include "errors/error_number.h"
#include "log/path_folder.h"

namespace logsnip {
namespace {

// Temporary names tried before creation gives up.
constexpr int kMostTemporaryNames = 100;

}  // namespace

TemporaryOutput::TemporaryOutput(Disk& disk, std::string final_path)
    : disk_(disk), final_path_(std::move(final_path)) {
  const std::string prefix = ".logsnip-" + std::to_string(getpid()) + "-";
  for (int attempt = 1;; ++attempt) {
    const std::string path = PathBeside(final_path_, prefix + std::to_string(attempt) + ".tmp");
    try {
      file_.emplace(RecordFile::CreateNew(disk_, path, WriteMode::kGathered));
      temporary_path_ = path;
      return;
    } catch (const ProgramError& error) {
      // A name taken by another run: the next one.
      if (error.number() != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
        throw;
      }
    }
  }
}

TemporaryOutput::~TemporaryOutput() {
  if (kept_) return;
  file_.reset();
  if (published_) {
    disk_.Remove(final_path_);
  } else {
    disk_.Remove(temporary_path_);
  }
}

std::string TemporaryOutput::folder() const {
  return FolderOf(final_path_);
}

void TemporaryOutput::Publish() {
  if (ErrorNumber error = disk_.Publish(temporary_path_, final_path_);
      error != ErrorNumber::kNone) {
    Raise(error);
  }
  published_ = true;
}

}  // namespace logsnip
