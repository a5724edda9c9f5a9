// Power and the checked real-to-integer conversions.
#include "base/numeric.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/errors.h"

namespace orvante {

namespace {

// Converts an integral-valued real to int32, raising ERangeError when it does not fit
// (NaN included: every comparison with NaN is false).
std::int32_t ToInt32(double integral, double original) {
  constexpr double lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (!(integral >= lo && integral <= hi)) {
    throw ERangeError("Range check error: " + std::to_string(original) +
                      " does not fit in a 32-bit integer");
  }
  return static_cast<std::int32_t>(integral);
}

// ---- Half-integral powers through the square root ------------------------------------------
//
// x^1.5, x^0.5 and x^-0.5 are formed from sqrt(x) with the rounding errors of every step kept
// (error-free products, Dekker 1971), which gives the exact power to about 2^-100 relative as
// a rounded double r plus the remainder e = exact - r. r is then the correctly rounded power
// unless the exact value lies near the midpoint between two doubles. std::pow of the C
// library is within 0.54 units in the last place (ulp) of the exact value, i.e. it rounds an
// approximation that is within 0.04 ulp of it: whenever |e| < 0.45 ulp(r), its result is r as
// well. Otherwise (about one call in ten), or outside the range where the error-free products
// cannot overflow or underflow, std::pow itself is called, so that Power gives the same bits
// as std::pow in every case.

constexpr double FastPowerLow = 1e-150;  // the error-free products stay normal numbers
constexpr double FastPowerHigh = 1e150;  // and finite within these bounds of x
constexpr double SafeRemainder = 0.45;   // [ulp] |e| below it leaves std::pow no other result

// p + e = a b exactly (Veltkamp splitting; the build keeps a * b - p from being fused).
void TwoProduct(double a, double b, double& p, double& e) {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  p = a * b;
  double t = splitter * a;
  const double aHigh = t - (t - a);
  const double aLow = a - aHigh;
  t = splitter * b;
  const double bHigh = t - (t - b);
  const double bLow = b - bHigh;
  e = ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// The unit in the last place of r > 0, or 0 when r is a power of 2 (whose neighbours below
// are closer: such a result is left to std::pow).
double UnitInLastPlace(double r) {
  const auto bits = std::bit_cast<std::uint64_t>(r);
  constexpr std::uint64_t exponentMask = 0x7ff0000000000000;
  constexpr std::uint64_t mantissaMask = 0x000fffffffffffff;
  if ((bits & mantissaMask) == 0) return 0.0;
  return std::bit_cast<double>(bits & exponentMask) * 0x1p-52;
}

// r = fl(h + l) for |h| >= |l|, true when the remainder h + l - r leaves no doubt about the
// rounding of h + l.
bool RoundedSafely(double h, double l, double& r) {
  r = h + l;
  const double remainder = l - (r - h);
  return std::fabs(remainder) < SafeRemainder * UnitInLastPlace(r);
}

// x^0.5 for FastPowerLow < x < FastPowerHigh; false when std::pow must decide.
bool SquareRoot(double x, double& r) {
  r = std::sqrt(x);
  double p = 0.0;
  double pe = 0.0;
  TwoProduct(r, r, p, pe);
  const double residual = (x - p) - pe;  // x - r^2; x - p is exact (Sterbenz)
  // The remainder sqrt(x) - r is residual / (2 r).
  return std::fabs(residual) < 2.0 * SafeRemainder * r * UnitInLastPlace(r);
}

// x^1.5 = x sqrt(x) for FastPowerLow < x < FastPowerHigh; false when std::pow must decide.
bool OneAndHalfPower(double x, double& r) {
  const double s = std::sqrt(x);
  double p = 0.0;
  double pe = 0.0;
  TwoProduct(s, s, p, pe);
  const double residual = (x - p) - pe;  // x - s^2, so sqrt(x) = s + residual / (2 s)
  double h = 0.0;
  double l = 0.0;
  TwoProduct(x, s, h, l);
  // x residual / (2 s) = residual s / 2 to a relative 2^-52 of a term of 2^-53 relative.
  return RoundedSafely(h, l + 0.5 * residual * s, r);
}

// x^-0.5 = 1 / sqrt(x) for FastPowerLow < x < FastPowerHigh; false when std::pow must decide.
bool MinusHalfPower(double x, double& r) {
  const double a = 1.0 / std::sqrt(x);
  // x a^2 = 1 + eta exactly, and x^-0.5 = a (1 + eta)^-0.5 = a - a eta / 2 to O(eta^2).
  double p = 0.0;
  double pe = 0.0;
  TwoProduct(a, a, p, pe);
  double q = 0.0;
  double qe = 0.0;
  TwoProduct(x, p, q, qe);
  const double eta = ((q - 1.0) + qe) + x * pe;  // q - 1 is exact (Sterbenz)
  return RoundedSafely(a, -0.5 * a * eta, r);
}

}  // namespace

double Power(double x, double y) {
  if (x > FastPowerLow && x < FastPowerHigh) {
    double r = 0.0;
    if (y == 1.0) return x;  // exact, so std::pow gives it too
    if (y == 1.5 && OneAndHalfPower(x, r)) return r;
    if (y == 0.5 && SquareRoot(x, r)) return r;
    if (y == -0.5 && MinusHalfPower(x, r)) return r;
  }
  if (y == 0.0) return 1.0;
  if (x == 0.0) {
    if (y > 0.0) return 0.0;
    throw EZeroDivide("Floating point division by zero");
  }
  if (x < 0.0 && std::trunc(y) != y) throw EInvalidOp("Invalid floating point operation");
  return std::pow(x, y);
}

double IntPower(double x, int n) {
  if (n == 0) return 1.0;
  if (x == 0.0 && n < 0) throw EZeroDivide("Floating point division by zero");
  return std::pow(x, static_cast<double>(n));
}

std::int32_t Round(double x) {
  return ToInt32(std::nearbyint(x), x);
}

std::int32_t Trunc(double x) {
  return ToInt32(std::trunc(x), x);
}

std::int32_t Ceil(double x) {
  return ToInt32(std::ceil(x), x);
}

bool RoundFitsInt32(double x) {
  const double r = std::nearbyint(x);
  return r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         r <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace orvante
