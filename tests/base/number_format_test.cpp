// Number formats against hand-written expectations, one table per format.
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "base/errors.h"

namespace orvante {
namespace {

struct FixedCase {
  double x;
  int precision, decimals;
  const char* text;
};

TEST(NumberFormat, Fixed) {
  const FixedCase cases[] = {
      {0.0, 9, 8, "0.00000000"},
      {1.5, 9, 8, "1.50000000"},
      {-0.000000001, 9, 8, "0.00000000"},  // no "-0"
      {-2.25, 5, 2, "-2.25"},
      {2.345, 5, 2, "2.35"},  // 2.345 is stored a little above: rounds up
      {12.5, 15, 2, "12.50"},
      {99999.5, 5, 0, "1E5"},  // rounding gives 6 integer digits: scientific instead
      {12345.6, 4, 2, "1.235E4"},
      {123456789.0, 9, 2, "123456789.00"},
      {1234567890.0, 9, 2, "1.23456789E9"},
      {0.0001, 10, 6, "0.000100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.precision, c.decimals), c.text) << c.x;
  }
}

// Trailing zeros are dropped, and plain notation holds from 0.0001 up to precision integer digits.
// At precision 15, 999999999999999 stays plain, while 1e15 needs sixteen digits and turns into
// 1E15.
TEST(NumberFormat, General) {
  const struct {
    double x;
    int precision;
    const char* text;
  } cases[] = {
      {0.0, 15, "0"},
      {1.0, 15, "1"},
      {12500.0, 9, "12500"},
      {1.25, 9, "1.25"},
      {0.1, 15, "0.1"},
      {1e-10, 15, "1E-10"},
      {1.5e20, 15, "1.5E20"},
      {0.0001, 15, "0.0001"},
      {0.00001, 15, "1E-5"},
      {-3.5, 15, "-3.5"},
      {123456.0, 5, "1.2346E5"},
      {2.0 / 3.0, 9, "0.666666667"},
      {1e15, 15, "1E15"},
      {999999999999999.0, 15, "999999999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.x, c.precision), c.text) << c.x;
}

// Precision counts all mantissa digits, zeros kept, and digits is the least exponent width: 3 pads
// -12 to E-012, while 0 still prints one digit.
TEST(NumberFormat, Scientific) {
  const struct {
    double x;
    int precision, digits;
    const char* text;
  } cases[] = {
      {12345.0, 5, 2, "1.2345E+04"}, {0.00123, 3, 1, "1.23E-3"}, {0.0, 4, 2, "0.000E+00"},
      {-1.0e-12, 2, 3, "-1.0E-012"}, {1.0, 1, 0, "1E+0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatScientific(c.x, c.precision, c.digits), c.text) << c.x;
  }
}

TEST(NumberFormat, PointWhateverTheLocale) {
  // A locale with a decimal comma, where the machine has one; the C++ formats ignore it.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the returned pointer.
  const std::string saved = previous ? previous : "C";
  // A failed setlocale leaves the locale unchanged, so skipping here needs no restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  EXPECT_EQ(FormatFixed(1.5, 9, 2), "1.50");
  EXPECT_EQ(FormatGeneral(0.25), "0.25");
  // The locale is process-wide; left on a decimal comma, std::stod in the round-trip test would
  // stop at the point.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberFormat, RoundTripReadsBackTheSameDouble) {
  // Exact equality is intended, since values such as 0.1 need up to 17 significant digits to
  // survive.
  for (double x : {0.1, 1.0 / 3.0, 6.02214076e23, -2.5e-300, 123456789.125}) {
    EXPECT_EQ(std::stod(FormatRoundTrip(x)), x);
  }
}

TEST(NumberFormat, NonFiniteValuesAreRefused) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  for (double x : values) {
    EXPECT_THROW(FormatFixed(x, 9, 8), EInvalidOp);
    EXPECT_THROW(FormatGeneral(x), EInvalidOp);
    EXPECT_THROW(FormatScientific(x, 4, 2), EInvalidOp);
    EXPECT_THROW(FormatRoundTrip(x), EInvalidOp);
  }
}

}  // namespace
}  // namespace orvante
