// SPDX-License-Identifier: MIT
// The pseudo-terminal driver for GoogleTest tests: its failed waits fail the
// test that runs them.
#ifndef LOGSNIP_TESTS_SUPPORT_PTY_SESSION_H_
#define LOGSNIP_TESTS_SUPPORT_PTY_SESSION_H_

#include <gtest/gtest.h>

#include <string>

#include "support/pty_driver.h"

namespace logsnip::e2e {

// A PtyDriver whose failures are reported with ADD_FAILURE (and a screen
// dump); a failed wait returns false, so write
// ASSERT_TRUE(session.WaitForText(...)).
class PtySession final : public PtyDriver {
 public:
  using PtyDriver::PtyDriver;

 protected:
  void ReportFailure(const std::string& message) const override { ADD_FAILURE() << message; }
};

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_SUPPORT_PTY_SESSION_H_
