// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_TERMINFO_H_
#define LOGSNIP_TERMINAL_TERMINFO_H_

#include <optional>
#include <string>

#include "terminal/control_sequences.h"

namespace logsnip {

// Why the program cannot drive a terminal of type `term` (the value of
// TERM; nullptr when it is unset), as one line for standard error, or
// nullopt when its terminfo entry has cursor addressing and clear. Reads
// the terminfo database only: the terminal itself is not touched.
std::optional<std::string> TerminalTypeRefusal(const char* term);
// The same for the TERM of the environment.
std::optional<std::string> TerminalTypeRefusal();

// The control sequences of terminal type `term` from its terminfo entry.
// Throws std::runtime_error with the refusal's line when
// TerminalTypeRefusal(term) has one.
ControlSequences ReadControlSequences(const char* term);
// The same for the TERM of the environment.
ControlSequences ReadControlSequences();

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_TERMINFO_H_
