// SPDX-License-Identifier: MIT
#include "log/path_folder.h"

#include <cstddef>

namespace logsnip {

// Cuts a path just after its last slash; keeping the slash stops a root file's folder from being
// empty.
std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string(".")
                                         : std::string(path.substr(0, slash + 1));
}

}  // namespace logsnip
