// SPDX-License-Identifier: MIT
// Control sequences of a plain VT-style terminal, spelled out, for tests
// of the terminal layer that check the bytes it sends.
#ifndef LOGSNIP_TESTS_SUPPORT_VT_SEQUENCES_H_
#define LOGSNIP_TESTS_SUPPORT_VT_SEQUENCES_H_

#include "terminal/control_sequences.h"

namespace logsnip::testing {

// CUP (ESC [ row ; column H), clear (ESC [ H ESC [ 2 J), EL (ESC [ K),
// DECTCEM (ESC [ ? 25 l / h), DECSCUSR (ESC [ n SP q, back with
// ESC [ 0 SP q) and SGR 0 (ESC [ 0 m); no very visible cursor.
ControlSequences VtSequences();

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_VT_SEQUENCES_H_
