// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_DISK_WRAPPER_H_
#define LOGSNIP_TESTS_SUPPORT_DISK_WRAPPER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "log/disk.h"
#include "support/disk_call.h"

namespace logsnip {

// A Disk that passes every call on to another Disk, unchanged. A disk that
// changes a few calls of another (fails some, leaves out durability)
// derives from it and overrides only those; a call added to Disk is
// forwarded here once for all of them.
class DiskWrapper : public Disk {
 public:
  // Forwards to `target`, which must outlive the wrapper.
  explicit DiskWrapper(Disk& target) : target_(target) {}

  // Every Disk call, passed on as it is.
  LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_OVERRIDE)

 private:
  Disk& target_;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_DISK_WRAPPER_H_
