// The number grammar of every text the program reads (the converted input files, the
// converter's CSV cells): an optional sign, digits with an optional full stop, an optional
// exponent (1.5, -0.3, 2E-5), parsed without the locale; and the blanks around a token.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvante {

// Outcome of parsing one token as a number.
enum class TNumberStatus { Ok, NotANumber, NotFinite, OutOfRange };

struct TParsedReal {
  TNumberStatus Status = TNumberStatus::NotANumber;
  double Value = 0.0;
};
struct TParsedInteger {
  TNumberStatus Status = TNumberStatus::NotANumber;
  std::int32_t Value = 0;
};

// A real in the numeric token grammar. A value beyond the double range is NotFinite; a value
// too small for a double reads as zero with its sign.
TParsedReal ParseRealToken(std::string_view token);

// An integer written without point or exponent (optional sign, digits); OutOfRange beyond the
// signed 32-bit range.
TParsedInteger ParseIntegerToken(std::string_view token);

// True for the characters that separate tokens: blank, tab, carriage return, line feed, vertical
// tab and form feed.
bool IsBlank(char c);

// The text with the blanks at both ends removed.
std::string_view TrimBlanks(std::string_view text);

}  // namespace orvante
