// SPDX-License-Identifier: MIT
// What the terminal shows at one moment, to tell that a screen came back
// whole after the window or the job was disturbed.
#ifndef LOGSNIP_TESTS_E2E_SCREEN_SNAPSHOT_H_
#define LOGSNIP_TESTS_E2E_SCREEN_SNAPSHOT_H_

#include <string>
#include <vector>

#include "support/pty_session.h"

namespace logsnip::e2e {

// Every row of the terminal, the cursor and its look.
struct ScreenSnapshot {
  std::vector<std::string> rows;
  Position cursor;
  bool cursor_visible = false;
  int cursor_shape = 0;
  friend bool operator==(const ScreenSnapshot&, const ScreenSnapshot&) = default;
};

inline ScreenSnapshot SnapshotOf(const PtySession& session) {
  ScreenSnapshot snapshot;
  for (int row = 1; row <= session.Rows(); ++row) snapshot.rows.push_back(session.Row(row));
  snapshot.cursor = session.Cursor();
  snapshot.cursor_visible = session.CursorVisible();
  snapshot.cursor_shape = session.CursorShape();
  return snapshot;
}

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_SCREEN_SNAPSHOT_H_
