// Lines and tokens of the converted text files.
#include "data/text_tokens.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/errors.h"
#include "base/visible_text.h"

namespace orvante {

// Loads all lines of a file up front, then hands out tokens by moving a line index and a column
// over them. Next and NextLine share that position, while TokenCount scans a line without moving
// it. Failures to open or read surface in the constructor, so later calls work on memory alone.
int CountLeadingLines(const std::vector<std::string>& lines) {
  int count = 0;
  for (const auto& line : lines) {
    if (TrimBlanks(line).empty()) break;
    ++count;
  }
  return count;
}

std::string InputFilePath(std::string_view given) {
  return std::string(TrimBlanks(given));
}

TTextCursor::TTextCursor(std::string_view path) : fileName_(InputFilePath(path)) {
  const std::filesystem::path file(fileName_);
  std::error_code error;
  // With the error_code overload a missing path yields false instead of throwing, and the open
  // check below reports it.
  if (std::filesystem::is_directory(file, error)) {
    throw EInOutError(VisibleText(fileName_) + ": cannot be read: it is a directory");
  }
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    throw EInOutError(VisibleText(fileName_) + ": cannot be opened: " + std::strerror(errno));
  }
  std::string line;
  while (std::getline(stream, line)) lines_.push_back(line);
  // Reaching the end sets only eofbit and failbit, so badbit singles out a real read error.
  if (stream.bad()) throw EInOutError(VisibleText(fileName_) + ": cannot be read");
}

std::optional<TToken> TTextCursor::Next() {
  while (line_ < lines_.size()) {
    const std::string& text = lines_[line_];
    while (column_ < text.size() && IsBlank(text[column_])) ++column_;
    if (column_ < text.size()) {
      const std::size_t start = column_;
      while (column_ < text.size() && !IsBlank(text[column_])) ++column_;
      // The view points into lines_, so it must not outlive the cursor. The position stays on this
      // line even after its last token.
      return TToken{std::string_view(text).substr(start, column_ - start),
                    static_cast<int>(line_ + 1)};
    }
    NextLine();
  }
  return std::nullopt;
}

void TTextCursor::NextLine() {
  if (line_ < lines_.size()) ++line_;
  column_ = 0;
}

int TTextCursor::TokenCount(int line) const {
  if (line < 1 || static_cast<std::size_t>(line) > lines_.size()) return 0;
  int count = 0;
  bool inToken = false;
  for (const char c : lines_[static_cast<std::size_t>(line - 1)]) {
    // Counts blank-to-token transitions: "a  bc" gives 2.
    if (!IsBlank(c) && !inToken) ++count;
    inToken = !IsBlank(c);
  }
  return count;
}

std::string TTextCursor::Where(int line) const {
  return VisibleText(fileName_) + ":" + std::to_string(line) + ": ";
}

std::string Quoted(std::string_view token) {
  constexpr std::size_t maxShown = 40;
  // Cutting before escaping counts raw bytes and never splits an escape.
  if (token.size() <= maxShown) return "\"" + VisibleText(token) + "\"";
  return "\"" + VisibleText(token.substr(0, maxShown)) + "...\"";
}

}  // namespace orvante
