// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_NAME_FIELD_H_
#define LOGSNIP_LOG_NAME_FIELD_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "errors/error_number.h"

namespace logsnip {

// The drives a name may give: 0, the current drive, and 1 to 25 for the
// letters A to Y.
inline constexpr int kDriveCount = 26;
// The positions of a name: 8 of base name, then 3 of extension.
inline constexpr std::size_t kBaseLength = 8;
inline constexpr std::size_t kExtensionLength = 3;

// The drive and the 8 + 3 positions under which a file name is looked up,
// created and opened.
struct NameField {
  int drive = 0;  // 0: the current drive; 1 to 25: drives A to Y
  std::array<char, kBaseLength> base{};
  std::array<char, kExtensionLength> extension{};

  friend bool operator==(const NameField&, const NameField&) = default;
};

// Forms the name field of a typed text by the name rules (drive prefix,
// then up to 11 positions) into `*field`. Returns kBadFileName for a bad
// name, `*field` untouched.
[[nodiscard]] ErrorNumber ParseNameField(std::string_view text, NameField* field);
// The file name that a name field designates: the base name without its
// trailing blanks, then "." and the extension without its trailing blanks
// when the extension is not all blanks. Empty for a field of blanks only.
std::string DesignatedName(const NameField& field);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_NAME_FIELD_H_
