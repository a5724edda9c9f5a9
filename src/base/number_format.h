// Number formats of the log, the hydrograph files and the reports. Every format writes a
// point as decimal separator whatever the locale, and refuses NaN and infinity with an
// EInvalidOp, so that no output line ever holds them.
//
//   FormatFixed(x, p, d)       fixed notation with d decimals; when the integer part needs
//                              more than p digits, the general scientific form with p
//                              significant digits instead (12345.6 with p = 4 -> "1.235E4").
//   FormatGeneral(x, p)        shortest form with at most p significant digits (15 when p is
//                              not given): fixed notation for decimal exponents -4 .. p - 1,
//                              otherwise scientific with no exponent sign for positive
//                              exponents and no leading zeros: "0.0001", "1E-5", "1.5E20".
//   FormatScientific(x, p, e)  scientific notation with exactly p significant digits, an
//                              exponent sign always and at least e exponent digits:
//                              FormatScientific(12345, 5, 2) -> "1.2345E+04".
//   FormatInteger(n)           plain decimal.
#pragma once

#include <cstdint>
#include <string>

namespace orvante {

std::string FormatFixed(double x, int precision, int decimals);
std::string FormatGeneral(double x, int precision = 15);
std::string FormatScientific(double x, int precision, int exponentDigits);
std::string FormatInteger(long long n);

// The shortest text that reads back to exactly the same double (for JSON and spreadsheets).
std::string FormatRoundTrip(double x);

}  // namespace orvante
