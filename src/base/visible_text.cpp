// Control bytes of outside text as visible escapes (see visible_text.h).
#include "base/visible_text.h"

namespace orvante {

// Builds the copy in one pass, testing NUL before the range check that would also match it.
std::string VisibleText(std::string_view text) {
  constexpr char HexDigits[] = "0123456789abcdef";
  constexpr unsigned char FirstPrintable = 0x20;
  constexpr unsigned char Delete = 0x7F;
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would be escaped as below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) {
      shown += "\\0";
    } else if (byte < FirstPrintable || byte == Delete) {
      shown += "\\x";
      // For 0x1b the high half gives 1, the low half b.
      shown += HexDigits[byte >> 4];
      shown += HexDigits[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace orvante
