// Arithmetic helpers with the model's rules: Power with its special cases, and conversions of
// reals to 32-bit integers that raise ERangeError instead of wrapping or invoking undefined
// behaviour.
#pragma once

#include <cstdint>

namespace orvante {

// x to the power y: 1 for y = 0; 0 for x = 0 and y > 0; an EInvalidOp for a negative base
// with a fractional exponent; an EZeroDivide for x = 0 and y < 0; for a negative base and an
// integral exponent the sign of the odd power is kept. The result is bit for bit that of
// std::pow; the exponents of the flow law, 1.5 and the 0.5 and -0.5 of its derivatives, are
// computed through the square root, several times faster (see numeric.cpp).
double Power(double x, double y);

// x^m and x^(m - 1) [Upper, Lower], each bit for bit Power's; for the flow law's m = 1.5 (and
// 0.5) both come from one square root.
struct TPowerPair {
  double Upper = 0.0;
  double Lower = 0.0;
};
TPowerPair PowerPair(double x, double m);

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
