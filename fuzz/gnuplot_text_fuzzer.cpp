// libFuzzer target for the gnuplot string literals of outside texts (base/gnuplot_text.h): the
// input is a text (a file name, a title). Each literal must be one string token of one line: a
// double quote at each end and nowhere else unescaped, no backquote, no control byte, and
// escapes (\\, \", three octal digits) that decode to the text; a label must decode to the
// text's visible form, a file name to the text itself (after "./" for the special names). A
// literal that breaks any of this aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/gnuplot_text.h"
#include "base/visible_text.h"

namespace {

// The value gnuplot reads from a literal that keeps to the rules above; aborts otherwise.
std::string Decode(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') std::abort();
  std::string value;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    const auto byte = static_cast<unsigned char>(literal[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '`' || byte == '"') std::abort();
    if (byte != '\\') {
      value += literal[i];
      continue;
    }
    if (i + 2 >= literal.size()) std::abort();  // a backslash before the closing quote
    const char next = literal[++i];
    if (next == '\\' || next == '"') {
      value += next;
    } else if (next >= '0' && next <= '3' && i + 3 < literal.size()) {
      int code = 0;
      for (int digit = 0; digit < 3; ++digit, ++i) {
        const char c = literal[i];
        if (c < '0' || c > '7') std::abort();
        code = code * 8 + (c - '0');
      }
      --i;
      value += static_cast<char>(code);
    } else {
      std::abort();
    }
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (Decode(orvante::GnuplotString(text)) != text) std::abort();
  if (Decode(orvante::GnuplotLabel(text)) != orvante::VisibleText(text)) std::abort();
  const std::string name = Decode(orvante::GnuplotFileName(text));
  if (name != text && name != "./" + text) std::abort();
  const std::string comment = orvante::GnuplotComment(text);
  for (const char c : comment) {
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  }
  if (!comment.empty() && comment.back() == '\\') std::abort();
  return 0;
}
