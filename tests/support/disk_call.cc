// SPDX-License-Identifier: MIT
#include "support/disk_call.h"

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
  for (int i = 0; i < kDiskCallKinds; ++i) {
    for (int j = i + 1; j < kDiskCallKinds; ++j) {
      if (CallName(static_cast<DiskCall>(i)) == CallName(static_cast<DiskCall>(j))) return false;
    }
  }
  return true;
}
static_assert(NamesAreDistinct(), "two lines of LOGSNIP_DISK_CALLS share a name");

}  // namespace disk_call_check
}  // namespace logsnip
