// Arithmetic helpers with the model's rules: Power with its special cases, and conversions of
// reals to 32-bit integers that raise ERangeError instead of wrapping or invoking undefined
// behaviour.
#pragma once

#include <cmath>
#include <cstdint>

namespace orvante {

// x to the power y: 1 for y = 0; 0 for x = 0 and y > 0; an EInvalidOp for a negative base
// with a fractional exponent; an EZeroDivide for x = 0 and y < 0; for a negative base and an
// integral exponent the sign of the odd power is kept. For x > 0 the exponents of the flow
// law, 1.5 and the 0.5 and -0.5 of its derivatives, are x sqrt(x), sqrt(x) and 1 / sqrt(x)
// (within 1.5 units in the last place of the exact power, as std::pow within 0.52, and
// several times cheaper); the others are std::pow.
double Power(double x, double y);

// x^m and x^(m - 1) [Upper, Lower], each bit for bit Power's; for the flow law's m = 1.5 (and
// 0.5) both come from one square root.
struct TPowerPair {
  double Upper = 0.0;
  double Lower = 0.0;
};

// (Inline: the flow sections take the pair at every trial depth.)
inline TPowerPair PowerPair(double x, double m) {
  if (x > 0.0) {
    if (m == 1.5) {
      const double root = std::sqrt(x);
      return {.Upper = x * root, .Lower = root};
    }
    if (m == 0.5) {
      const double root = std::sqrt(x);
      return {.Upper = root, .Lower = 1.0 / root};
    }
  }
  return {.Upper = Power(x, m), .Lower = Power(x, m - 1.0)};
}

// x to the integral power n (repeated multiplication semantics, sign kept).
double IntPower(double x, int n);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
std::int32_t Round(double x);
// Integer part, toward zero.
std::int32_t Trunc(double x);
// Smallest integer not below x.
std::int32_t Ceil(double x);

// True when x rounds (halves to even) to a value inside the signed 32-bit range.
bool RoundFitsInt32(double x);

}  // namespace orvante
