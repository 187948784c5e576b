// SPDX-License-Identifier: MIT
#include "support/terminal_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace logsnip::e2e {
namespace {

// Reads a terminal's settings and turns the differences between two readings into text.
// TermiosDifference owns one report string, lends it to CompareFlags for the four flag words and
// then adds the control characters itself, so an empty result means that these fields agree; line
// speeds are not compared.
std::string Octal(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "0%lo", value);
  return text;
}

void CompareFlags(const char* name, tcflag_t before, tcflag_t after, std::string& report) {
  if (before == after) return;
  report += std::string(name) + ": " + Octal(before) + " -> " + Octal(after) + "\n";
}

}  // namespace

termios ReadTermios(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) < 0) {
    throw std::runtime_error("tcgetattr failed: " + std::string(strerror(errno)));
  }
  return settings;
}

std::string TermiosDifference(const termios& before, const termios& after) {
  std::string report;
  CompareFlags("c_iflag", before.c_iflag, after.c_iflag, report);
  CompareFlags("c_oflag", before.c_oflag, after.c_oflag, report);
  CompareFlags("c_cflag", before.c_cflag, after.c_cflag, report);
  CompareFlags("c_lflag", before.c_lflag, after.c_lflag, report);
  // std::to_string takes the slot's value as a number, so a changed VMIN reads "1 -> 0", not two
  // raw control bytes.
  for (unsigned slot = 0; slot < NCCS; ++slot) {
    if (before.c_cc[slot] == after.c_cc[slot]) continue;
    report += "c_cc[" + std::to_string(slot) + "]: " + std::to_string(before.c_cc[slot]) + " -> " +
              std::to_string(after.c_cc[slot]) + "\n";
  }
  return report;
}

}  // namespace logsnip::e2e
