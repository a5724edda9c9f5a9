// Reading of the converted text files: whole lines, the count of leading non-empty lines, and
// blank-separated tokens that continue from line to line (a short row takes its missing values
// from the next line, as a spreadsheet row with an empty cell does after conversion).
// Numbers are parsed without the locale (base/number_tokens.h). Every error text starts with
// "file:line: ".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_tokens.h"

namespace orvante {

// The file that an input file name given by the user denotes: the name without the blanks
// around it (names pasted from a spreadsheet cell or a form field often carry them). The
// readers read this file, and everything else about an input (its fingerprint in the
// summary, whether it is a spreadsheet) must name the same one.
std::string InputFilePath(std::string_view given);

// The number of lines before the first line that is empty after trimming (or the end).
int CountLeadingLines(const std::vector<std::string>& lines);

// A token of a text file and its 1-based line number.
struct TToken {
  std::string_view Text;
  int Line = 0;
};

// The lines of a text file and a read position in them.
class TTextCursor {
 public:
  // Reads every line of the file at path (trimmed of blanks at both ends first); raises
  // EInOutError when it cannot be opened or read. The file name in messages is the path.
  explicit TTextCursor(std::string_view path);
  // The given lines, as if read from a file named fileName (a converted spreadsheet).
  TTextCursor(std::string fileName, std::vector<std::string> lines)
      : fileName_(std::move(fileName)), lines_(std::move(lines)) {}

  const std::string& FileName() const { return fileName_; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // The next token, skipping blanks and line ends; nothing at the end of the file.
  std::optional<TToken> Next();
  // Skips what is left of the current line: the next token comes from the next line.
  void NextLine();
  // The 1-based number of the line the cursor is on.
  int CurrentLine() const { return line_ + 1; }
  // The number of tokens on 1-based line `line` (0 beyond the last line).
  int TokenCount(int line) const;

  // "file:line: " for messages (control bytes of the name shown as escapes: VisibleText).
  std::string Where(int line) const;

 private:
  std::string fileName_;
  std::vector<std::string> lines_;
  std::size_t line_ = 0;    // index of the current line
  std::size_t column_ = 0;  // position in the current line
};

// The token in double quotes for a message, shortened when it is long, its control bytes
// shown as escapes (VisibleText): a NUL byte cannot cut the message short.
std::string Quoted(std::string_view token);

}  // namespace orvante
