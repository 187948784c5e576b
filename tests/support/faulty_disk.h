// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_FAULTY_DISK_H_
#define LOGSNIP_TESTS_SUPPORT_FAULTY_DISK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "log/disk.h"
#include "support/disk_call.h"
#include "support/disk_wrapper.h"

namespace logsnip {

// Wraps another Disk and forwards every call, failing chosen calls with
// chosen error numbers instead. A failed call is not forwarded (a failed
// write stores nothing, a failed creation creates nothing), except Close,
// which closes the handle underneath and then reports the failure, and a
// write chosen to fail part way, which stores its first bytes first.
// Chosen calls of the exchange, the folder lock and the lease can also be
// refused, as a file system without them or another run would refuse them.
class FaultyDisk final : public DiskWrapper {
 public:
  // How RefuseAt refuses a call.
  enum class Refusal : std::uint8_t {
    // The file system has no such call: ExchangeInFolder and
    // TakeWriteLease say not supported (LockFolder: not locked,
    // ReleaseLease: broken).
    kUnsupported,
    // Someone else holds it: LockFolder not locked, TakeWriteLease not
    // taken, ReleaseLease broken (ExchangeInFolder: not supported).
    // ReleaseLease lets the lease go underneath either way.
    kHeldElsewhere,
  };

  explicit FaultyDisk(Disk& inner) : DiskWrapper(inner) {}

  // The `nth` call (from 1, counted from the start) of kind `call` fails
  // with `error`; with `and_after` every later call of that kind too.
  void FailAt(DiskCall call, int nth, ErrorNumber error, bool and_after = false);
  // The `nth` write stores its first `stored` bytes (all of them when it
  // has fewer) and then fails with `error`, as a disk that fills up in
  // the middle of a write does.
  void FailWritePartWay(int nth, std::size_t stored, ErrorNumber error);
  // The same for the `nth` call of kind `call`, kWrite or kAppend: a
  // short write, its first `stored` bytes stored, then `error` (kDiskFull
  // for ENOSPC or EFBIG). Any other kind fails as FailAt does.
  void FailPartWay(DiskCall call, int nth, std::size_t stored, ErrorNumber error);
  // The `nth` call (from 1) of kind `call`, one of kExchangeInFolder,
  // kLockFolder, kTakeWriteLease and kReleaseLease, succeeds without being
  // forwarded and says what `refusal` says; with `and_after` every later
  // call of that kind too. Other kinds are forwarded as if not chosen.
  void RefuseAt(DiskCall call, int nth, Refusal refusal, bool and_after = false);
  // Runs `action` just before the `nth` call of kind `call` is made (or
  // fails), as another program acting on the files at that moment would.
  void BeforeCall(DiskCall call, int nth, std::function<void()> action);
  // Calls of each kind made so far, and faults injected so far.
  int CallCount(DiskCall call) const { return counts_[Index(call)]; }
  int InjectedFaults() const { return injected_; }

  // Every Disk call: counted, then failed or forwarded.
  LOGSNIP_DISK_CALLS(LOGSNIP_DISK_CALL_OVERRIDE)

 private:
  struct Fault {
    DiskCall call;
    int nth;
    ErrorNumber error;
    bool and_after;
    std::size_t stored = 0;                         // writes: bytes forwarded before failing
    std::optional<Refusal> refusal = std::nullopt;  // succeeds, refusing, instead
  };
  static std::size_t Index(DiskCall call) { return static_cast<std::size_t>(call); }
  // What a call that `fault` fails returns: its error, from no errno.
  static SystemFailure Injected(const Fault& fault) { return {fault.error, 0, {}}; }
  // Counts the call; the fault to inject, or nothing to forward it.
  std::optional<Fault> Next(DiskCall call);
  // Counts a call of kind `call`: its fault's error, or else what
  // `forward` (the call passed on) returns.
  template <typename Forward>
  SystemFailure FailOr(DiskCall call, Forward forward);
  // A write of `bytes` by `write` (the call passed on, given the bytes to
  // store) of kind `call`: its fault's error, after the part it stores,
  // or else what the whole write returns.
  template <typename Write>
  SystemFailure WriteOrFail(DiskCall call, std::span<const std::uint8_t> bytes, Write write);

  struct Hook {
    DiskCall call;
    int nth;
    std::function<void()> action;
  };

  std::vector<Fault> faults_;
  std::vector<Hook> hooks_;
  std::array<int, kDiskCallKinds> counts_{};
  int injected_ = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_FAULTY_DISK_H_
