// SPDX-License-Identifier: MIT
#include "driver/terminal/terminal_session.h"

#include "driver/terminal/terminal_signals.h"

namespace logsnip {

// Sets up the guard first, because the terminal needs its erase character and raw mode, and takes
// both down in reverse.
TerminalSession::TerminalSession() {
  TerminalSignals::Hold hold;
  guard_.emplace();
  terminal_.emplace(guard_->erase_char());
}

TerminalSession::~TerminalSession() {
  // The resets below run while this hold lives; the members' own destruction would come after it.
  TerminalSignals::Hold hold;
  terminal_.reset();
  guard_.reset();
}

}  // namespace logsnip
