// Texts that would run a command if they reached a gnuplot script (or a shell) as they stand:
// each creates the file named by the environment variable ORVANTE_MARKER. None holds a "/", so
// each can be a file or folder name; together they hold every character gnuplot treats
// specially: line feed, carriage return, both quotes, backslash (also at a line end), backquote,
// "<" and "|" at the start of a file name, "@", "$", ESC and DEL.
#pragma once

#include <string>
#include <vector>

namespace orvante::testing {

inline const std::vector<std::string>& HostileNames() {
  static const std::vector<std::string> names = {
      "a\nsystem \"touch $ORVANTE_MARKER\"\n",
      "a\rsystem \"touch $ORVANTE_MARKER\"\r",
      "`touch $ORVANTE_MARKER`",
      "a\"; system \"touch $ORVANTE_MARKER\"; print \"",
      "a\\\"; system \"touch $ORVANTE_MARKER\"; print \"\\",
      "a'; system 'touch $ORVANTE_MARKER'; print '",
      "a\\\n!touch $ORVANTE_MARKER\n",
      "<touch $ORVANTE_MARKER",
      "|touch $ORVANTE_MARKER",
      "@x $x \x1b[31m\x7f",
  };
  return names;
}

}  // namespace orvante::testing
