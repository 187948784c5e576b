// SPDX-License-Identifier: MIT
#include "terminal/terminfo.h"

#include <term.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace logsnip {

namespace {

// A terminfo entry loaded for as long as it lives (libtinfo's cur_term
// meanwhile), or the reason why none could be.
class LoadedEntry {
 public:
  explicit LoadedEntry(const char* term) {
    if (term == nullptr || *term == '\0') {
      refusal_ = "TERM is not set; set it to your terminal's type (e.g. xterm-256color)";
      return;
    }
    int status = 0;
    // Standard error may not be a terminal; the entry is all that is read.
    if (setupterm(term, STDERR_FILENO, &status) != 0) {
      refusal_ = std::string("unknown terminal type TERM=") + term + "; set TERM to your terminal";
      return;
    }
    loaded_ = true;
    std::string missing;
    if (String("cup").empty()) missing = "cursor addressing";
    if (String("clear").empty()) missing += missing.empty() ? "clear" : " or clear";
    if (!missing.empty()) {
      refusal_ = std::string("TERM=") + term + " lacks " + missing + "; set TERM to your terminal";
    }
  }
  ~LoadedEntry() {
    if (loaded_) del_curterm(cur_term);
  }
  LoadedEntry(const LoadedEntry&) = delete;
  LoadedEntry& operator=(const LoadedEntry&) = delete;

  const std::optional<std::string>& refusal() const { return refusal_; }

  // The string capability `name`, padding removed; empty when the entry
  // has none.
  static std::string String(const char* name) {
    const char* value = tigetstr(name);
    // tigetstr gives -1 for a name that is no string capability.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return std::string();
    return WithoutPadding(value);
  }

 private:
  bool loaded_ = false;
  std::optional<std::string> refusal_;
};

}  // namespace

std::optional<std::string> TerminalTypeRefusal(const char* term) {
  return LoadedEntry(term).refusal();
}

std::optional<std::string> TerminalTypeRefusal() {
  return TerminalTypeRefusal(std::getenv("TERM"));
}

ControlSequences ReadControlSequences(const char* term) {
  const LoadedEntry entry(term);
  if (entry.refusal()) throw std::runtime_error(*entry.refusal());
  ControlSequences sequences;
  sequences.move_cursor = LoadedEntry::String("cup");
  sequences.clear_display = LoadedEntry::String("clear");
  sequences.clear_line_end = LoadedEntry::String("el");
  sequences.hide_cursor = LoadedEntry::String("civis");
  sequences.show_cursor = LoadedEntry::String("cnorm");
  sequences.show_cursor_very_visible = LoadedEntry::String("cvvis");
  sequences.attributes_off = LoadedEntry::String("sgr0");
  // The cursor style is an extended capability, used only as a pair.
  sequences.set_cursor_style = LoadedEntry::String("Ss");
  sequences.reset_cursor_style = LoadedEntry::String("Se");
  if (sequences.reset_cursor_style.empty()) sequences.set_cursor_style.clear();
  if (sequences.set_cursor_style.empty()) sequences.reset_cursor_style.clear();
  return sequences;
}

ControlSequences ReadControlSequences() {
  return ReadControlSequences(std::getenv("TERM"));
}

}  // namespace logsnip
