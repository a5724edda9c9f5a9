// Power and the checked real-to-integer conversions.
#include "base/numeric.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/errors.h"

namespace orvante {

namespace {

// Converts an integral-valued real to int32, raising ERangeError when it does not fit
// (NaN included: every comparison with NaN is false).
std::int32_t ToInt32(double integral, double original) {
  // Both limits are exact as doubles, so the comparison is not blurred by rounding.
  constexpr double lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (!(integral >= lo && integral <= hi)) {
    throw ERangeError("Range check error: " + std::to_string(original) +
                      " does not fit in a 32-bit integer");
  }
  return static_cast<std::int32_t>(integral);
}

}  // namespace

double Power(double x, double y) {
  if (x > 0.0) {
    // PowerPair in the header repeats these three shortcuts with the same expressions; changing
    // one side alone breaks its bit for bit agreement with Power.
    if (y == 1.5) return x * std::sqrt(x);
    if (y == 0.5) return std::sqrt(x);
    if (y == -0.5) return 1.0 / std::sqrt(x);
  }
  // Tested before the zero base, so that Power(0, 0) is 1.
  if (y == 0.0) return 1.0;
  if (x == 0.0) {
    if (y > 0.0) return 0.0;
    throw EZeroDivide("Floating point division by zero");
  }
  // An integral exponent passes on to std::pow, which keeps the sign: Power(-2, 3) is -8.
  if (x < 0.0 && std::trunc(y) != y) throw EInvalidOp("Invalid floating point operation");
  return std::pow(x, y);
}

double IntPower(double x, int n) {
  if (n == 0) return 1.0;
  if (x == 0.0 && n < 0) throw EZeroDivide("Floating point division by zero");
  return std::pow(x, static_cast<double>(n));
}

std::int32_t Round(double x) {
  // std::nearbyint follows the current rounding mode, so halves go to even only in the default
  // one. The range is tested after rounding: 2147483647.4 fits, 2147483647.5 raises ERangeError.
  return ToInt32(std::nearbyint(x), x);
}

std::int32_t Trunc(double x) {
  return ToInt32(std::trunc(x), x);
}

std::int32_t Ceil(double x) {
  return ToInt32(std::ceil(x), x);
}

bool RoundFitsInt32(double x) {
  // Rounds as Round does, so true means that Round(x) will not raise; NaN gives false.
  const double r = std::nearbyint(x);
  return r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         r <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace orvante
