// SPDX-License-Identifier: MIT
#include "log/path_folder.h"

namespace logsnip {
namespace {

// The path up to and including its last "/"; empty for a bare name.
std::string_view FolderPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

}  // namespace

std::string FolderOf(std::string_view path) {
  const std::string_view folder = FolderPart(path);
  return folder.empty() ? std::string(".") : std::string(folder);
}

std::string PathBeside(std::string_view path, std::string_view name) {
  std::string beside(FolderPart(path));
  beside += name;
  return beside;
}

}  // namespace logsnip
