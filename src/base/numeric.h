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

namespace power_detail {
// PowerPair through the square root for m = 1.5 or 0.5 within the range where it is exact,
// with the processor's fused multiply-add (only where HasFusedMultiplyAdd) or without; false
// where PowerPair must go on with Power.
bool FusedFastPowerPair(double x, double m, TPowerPair& pair);
bool PlainFastPowerPair(double x, double m, TPowerPair& pair);
// The processor's fused multiply-add: a test of the feature word that the runtime fills once,
// before the program's constructors run.
inline bool HasFusedMultiplyAdd() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("fma");
#else
  return false;
#endif
}
}  // namespace power_detail

// (Inline: the flow sections take the pair at every trial depth.)
inline TPowerPair PowerPair(double x, double m) {
  TPowerPair pair;
  if (power_detail::HasFusedMultiplyAdd() ? power_detail::FusedFastPowerPair(x, m, pair)
                                          : power_detail::PlainFastPowerPair(x, m, pair)) {
    return pair;
  }
  pair.Upper = Power(x, m);
  pair.Lower = Power(x, m - 1.0);
  return pair;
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
