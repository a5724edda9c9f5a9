// Outside text (file names, tokens of an input file, cell texts) shown in a message or a graph
// title: every control byte is written as a visible escape, so that a NUL byte cannot cut a
// message short, a line feed cannot start a new line, and an escape sequence cannot drive the
// terminal. Other bytes, UTF-8 included, stand as they are.
#pragma once

#include <string>
#include <string_view>

namespace orvante {

// `text` with NUL written as the two characters "\0" and every other byte below 0x20, and DEL
// (0x7F), as "\x" and two lower-case hexadecimal digits ("\x0a", "\x1b"). A backslash stands as
// it is, so the form is for people to read, not to be read back.
std::string VisibleText(std::string_view text);

}  // namespace orvante
