// SPDX-License-Identifier: MIT
// Developer tool: shows the bytes that the terminal sends for each key and
// the keys that LOGSNIP decodes from them (character code, or code 0 and
// the PC scan code). Press q to quit. Not part of the program.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"
#include "console/key_decoder.h"
#include "terminal/posix_terminal.h"
#include "terminal/terminal_guard.h"

namespace {

constexpr int kEscapeDelayMs = static_cast<int>(logsnip::kDefaultEscapeDelay.count());

void Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

std::string Hex(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(c));
    text += digits;
  }
  return text;
}

// Shows the keys; true when one of them is q.
bool ShowKeys(const std::vector<logsnip::Key>& keys) {
  bool quit = false;
  for (const logsnip::Key& key : keys) {
    if (key.code != 0) {
      Say("  key code " + std::to_string(key.code) + "\r\n");
    } else {
      Say("  key code 0, scan " + std::to_string(key.scan) + "\r\n");
    }
    quit = quit || key == logsnip::CharKey('q');
  }
  return quit;
}

}  // namespace

int main() {
  if (!logsnip::StandardStreamsAreTerminals()) {
    std::fputs("keycodes: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  logsnip::TerminalGuard guard;
  logsnip::KeyDecoder decoder(guard.erase_char());
  Say("Erase character " + std::to_string(guard.erase_char()) +
      ". Type keys to see their codes; q quits.\r\n");
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, decoder.pending() ? kEscapeDelayMs : -1);
    if (ready == 0) {
      Say("(nothing more for " + std::to_string(kEscapeDelayMs) + " ms)\r\n");
      if (ShowKeys(decoder.Timeout())) break;
      continue;
    }
    if (ready < 0) continue;  // a signal
    char buffer[64];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) break;
    const std::string_view bytes(buffer, static_cast<std::size_t>(count));
    Say("bytes " + Hex(bytes) + "\r\n");
    if (ShowKeys(decoder.Feed(bytes))) break;
  }
  return 0;
}
