// SPDX-License-Identifier: MIT
#include "support/disk_wrapper.h"

#include <type_traits>

namespace logsnip {

// A call that Disk gained and the wrapper does not forward leaves it
// abstract.
static_assert(!std::is_abstract_v<DiskWrapper>, "DiskWrapper forwards every call of Disk");

#define LOGSNIP_DISK_CALL_FORWARD(kind, name, method, parameters, arguments) \
  SystemFailure DiskWrapper::method parameters {                             \
    return target_.method arguments;                                         \
  }
LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_FORWARD)
#undef LOGSNIP_DISK_CALL_FORWARD

}  // namespace logsnip
