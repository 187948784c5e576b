// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_NAME_TEXT_H_
#define LOGSNIP_COMMAND_LINE_NAME_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "log/name_field.h"

namespace logsnip {

// The saved name as given (UTF-8) in the code page of names, whose bytes
// the name rules read, as the name entry takes typed characters. Returns
// nothing when the text is no UTF-8, or holds a control character (a code
// below 32, or DEL), which the name rules refuse, or a character that the
// code page lacks; `*lacking` then gets that character (empty for bytes
// that are no UTF-8). Does not fail otherwise.
std::optional<std::string> NameInCodePage(std::string_view utf8, std::string* lacking);

// Which name rule `text` (the code page text of a saved name) breaks, in
// words ("a name is at most 8 characters, a point and 3 more"), or
// nothing when the name rules take it. Does not fail.
std::optional<std::string> NameRuleBroken(std::string_view text);

// Whether `character` (UTF-8) is one control character: a code below 32,
// or DEL. Does not fail.
bool IsControlCharacter(std::string_view character);

// The name that the file of `field`, read from `text` (the code page
// text), gets, in the form it was given: the drive prefix as written, then
// the designated name as the host holds it (UTF-8). It differs from the
// name as given where the name rules change the name: cut to 8 + 3
// positions, a point or blanks at the end dropped.
std::string NameAsMade(std::string_view text, const NameField& field);

// `text` (a name, a path, a link's target: anything from outside that a
// message repeats) as the messages on standard error show it, so that no
// byte of it acts on a terminal, in the quoting of the GNU tools: a
// backslash as \\, the control characters that C names as \a \b \t \n \v
// \f \r, and every other control character (codes below 32, DEL, and
// U+0080 to U+009F) and byte that is no UTF-8 as a backslash and its three
// octal digits: \033, \177, \377. Never fails.
std::string ShownName(std::string_view text);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_NAME_TEXT_H_
