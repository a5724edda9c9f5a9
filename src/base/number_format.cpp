// Locale-independent number formatting on std::to_chars.
#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "base/errors.h"

namespace orvante {

namespace {

void RequireFinite(double x) {
  if (!std::isfinite(x)) throw EInvalidOp("Invalid floating point operation: value is not finite");
}

// Fixed notation of the largest double takes 309 integer digits, so with a sign and a point the
// buffer leaves room for 89 decimals. A longer text is reported by std::to_chars as an error and
// not cut short.
std::string ToChars(double x, std::chars_format format, int precision) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
  if (result.ec != std::errc()) throw EInvalidOp("number cannot be formatted");
  return std::string(buffer, result.ptr);
}

// Splits "d.dddde+XX" into mantissa and exponent, and rewrites the exponent.
std::string RewriteExponent(const std::string& text, bool alwaysSign, int minDigits) {
  const auto e = text.find('e');
  if (e == std::string::npos) return text;
  // std::atoi takes the sign and drops the padding zero that std::to_chars writes: "1e-05" gives
  // -5, then "1E-5" with minDigits 1.
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = std::to_string(std::abs(exponent));
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  std::string sign = exponent < 0 ? "-" : (alwaysSign ? "+" : "");
  return text.substr(0, e) + "E" + sign + digits;
}

}  // namespace

std::string FormatGeneral(double x, int precision) {
  RequireFinite(x);
  // Also catches -0.0, which would otherwise print as "-0".
  if (x == 0.0) return "0";
  // %g rules: scientific when the decimal exponent is below -4 or not below the precision;
  // trailing zeros removed.
  return RewriteExponent(ToChars(x, std::chars_format::general, precision), false, 1);
}

std::string FormatFixed(double x, int precision, int decimals) {
  RequireFinite(x);
  std::string text = ToChars(x, std::chars_format::fixed, decimals);
  const auto point = text.find('.');
  std::size_t integerDigits = (point == std::string::npos ? text.size() : point);
  if (!text.empty() && text[0] == '-') --integerDigits;
  // The digits are counted after rounding: 9999.96 with one decimal becomes "10000.0", five
  // digits, so with precision 4 the result is "1E4".
  if (static_cast<int>(integerDigits) > precision) return FormatGeneral(x, precision);
  // A negative value that rounds to zero loses its sign: -0.004 with two decimals gives "0.00",
  // not "-0.00".
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string FormatScientific(double x, int precision, int exponentDigits) {
  RequireFinite(x);
  // One digit stands before the point, so precision 5 asks for 4 decimals; the floor of 0 keeps a
  // negative count from std::to_chars.
  const int decimals = precision > 1 ? precision - 1 : 0;
  return RewriteExponent(ToChars(x, std::chars_format::scientific, decimals), true, exponentDigits);
}

std::string FormatInteger(long long n) {
  return std::to_string(n);
}

std::string FormatRoundTrip(double x) {
  RequireFinite(x);
  char buffer[64];
  // Without a precision std::to_chars writes the shortest exact text, at most 24 characters for a
  // double, so 64 are enough.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

}  // namespace orvante
