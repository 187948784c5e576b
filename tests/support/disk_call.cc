// SPDX-License-Identifier: MIT
#include "support/disk_call.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace logsnip {
// A named namespace, not an anonymous one: its calls are declared and never
// defined, which clang refuses for functions of internal linkage.
namespace disk_call_check {

// A Disk that overrides exactly the listed calls. It does not compile when
// the list names a call that Disk lacks (or with other parameters), and it
// stays abstract when Disk has a call that the list lacks.
class EveryListedCall final : public Disk {
 public:
  LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_OVERRIDE)
};

static_assert(!std::is_abstract_v<EveryListedCall>,
              "a virtual call of Disk is missing from LOGSNIP_DISK_CALLS");

// Whether every kind has a name of its own, so that a message names one call.
constexpr bool NamesAreDistinct() {
  // Each name found once: the compiler's constant evaluation has a budget.
  std::array<std::string_view, kDiskCallKinds> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = CallName(static_cast<DiskCall>(i));
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i] == names[j]) return false;
    }
  }
  return true;
}
static_assert(NamesAreDistinct(), "two lines of LOGSNIP_DISK_CALLS share a name");

}  // namespace disk_call_check
}  // namespace logsnip
