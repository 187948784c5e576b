// SPDX-License-Identifier: MIT
#include "support/disk_call.h"

#include <type_traits>

namespace logsnip {
namespace {

// A Disk that overrides exactly the listed calls. It does not compile when
// the list names a call that Disk lacks (or with other parameters), and it
// stays abstract when Disk has a call that the list lacks.
class EveryListedCall final : public Disk {
 public:
  LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_OVERRIDE)
};

static_assert(!std::is_abstract_v<EveryListedCall>,
              "a virtual call of Disk is missing from LOGSNIP_DISK_CALLS");

}  // namespace
}  // namespace logsnip
