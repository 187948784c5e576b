// SPDX-License-Identifier: MIT
// Reading and comparing termios settings of a terminal.
#ifndef LOGSNIP_TESTS_SUPPORT_TERMINAL_SETTINGS_H_
#define LOGSNIP_TESTS_SUPPORT_TERMINAL_SETTINGS_H_

#include <termios.h>

#include <string>

namespace logsnip::e2e {

// The settings of the terminal open on `fd`. Throws std::runtime_error when
// tcgetattr fails.
termios ReadTermios(int fd);

// The differences between two settings in c_iflag, c_oflag, c_cflag, c_lflag
// and every c_cc slot, one per line ("c_lflag: 0105073 -> 0100000"); empty
// when they agree. Use as EXPECT_EQ(TermiosDifference(a, b), "").
std::string TermiosDifference(const termios& before, const termios& after);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_SUPPORT_TERMINAL_SETTINGS_H_
