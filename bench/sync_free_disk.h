// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_BENCH_SYNC_FREE_DISK_H_
#define LOGSNIP_BENCH_SYNC_FREE_DISK_H_

#include <string>

#include "errors/error_number.h"
#include "log/disk.h"
#include "support/disk_wrapper.h"

namespace logsnip {

// The host's disk with durability left out: every call goes to the wrapped
// disk except Sync and SyncFolder, which succeed at once. The yardstick
// for what making the outputs durable costs; never used by the program.
class SyncFreeDisk final : public DiskWrapper {
 public:
  using DiskWrapper::DiskWrapper;

  SystemFailure Sync(FileHandle /*handle*/) override { return {}; }
  SystemFailure SyncFolder(FileHandle /*folder*/) override { return {}; }
};

}  // namespace logsnip

#endif  // LOGSNIP_BENCH_SYNC_FREE_DISK_H_
