// Outside texts as gnuplot string literals (see gnuplot_text.h).
#include "base/gnuplot_text.h"

#include "base/visible_text.h"

namespace orvante {

namespace {

constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;

// True for a relative file name that gnuplot reads as something other than a file: an input
// or output pipe, inline data, sample points, the previous file or a data block.
bool IsSpecialFileName(std::string_view path) {
  if (path.empty() || path == "-" || path == "+" || path == "++") return true;
  const char first = path.front();
  return first == '<' || first == '|' || first == '$';
}

}  // namespace

std::string GnuplotString(std::string_view text) {
  std::string literal = "\"";
  literal.reserve(text.size() + 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      literal += '\\';
      literal += c;
    } else if (byte < FirstPrintable || byte == Delete || c == '`') {
      literal += '\\';
      literal += static_cast<char>('0' + (byte >> 6));
      literal += static_cast<char>('0' + ((byte >> 3) & 7));
      literal += static_cast<char>('0' + (byte & 7));
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

std::string GnuplotLabel(std::string_view text) {
  return GnuplotString(VisibleText(text));
}

std::string GnuplotFileName(std::string_view path) {
  if (IsSpecialFileName(path)) return GnuplotString("./" + std::string(path));
  return GnuplotString(path);
}

std::string GnuplotComment(std::string_view text) {
  std::string comment = VisibleText(text);
  if (!comment.empty() && comment.back() == '\\') comment.replace(comment.size() - 1, 1, "\\x5c");
  return comment;
}

}  // namespace orvante
