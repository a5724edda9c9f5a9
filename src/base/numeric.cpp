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

// The helpers below are instantiated twice: with Fused the error of a product comes from one
// fused multiply-add of the processor, otherwise from Veltkamp's splitting (both exact); the
// build keeps the compiler from fusing operations on its own. They are inlined always, so
// that the fused instantiations are compiled for the fused-multiply-add target.

// p + e = a b exactly.
template <bool Fused>
[[gnu::always_inline]] inline void TwoProduct(double a, double b, double& p, double& e) {
  p = a * b;
  if constexpr (Fused) {
    e = __builtin_fma(a, b, -p);
  } else {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    double t = splitter * a;
    const double aHigh = t - (t - a);
    const double aLow = a - aHigh;
    t = splitter * b;
    const double bHigh = t - (t - b);
    const double bLow = b - bHigh;
    e = ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
  }
}

// The unit in the last place of r > 0, or 0 when r is a power of 2 (whose neighbours below
// are closer: such a result is left to std::pow).
[[gnu::always_inline]] inline double UnitInLastPlace(double r) {
  const auto bits = std::bit_cast<std::uint64_t>(r);
  constexpr std::uint64_t exponentMask = 0x7ff0000000000000;
  constexpr std::uint64_t mantissaMask = 0x000fffffffffffff;
  if ((bits & mantissaMask) == 0) return 0.0;
  return std::bit_cast<double>(bits & exponentMask) * 0x1p-52;
}

// r = fl(h + l) for |h| >= |l|, true when the remainder h + l - r leaves no doubt about the
// rounding of h + l.
[[gnu::always_inline]] inline bool RoundedSafely(double h, double l, double& r) {
  r = h + l;
  const double remainder = l - (r - h);
  return std::fabs(remainder) < SafeRemainder * UnitInLastPlace(r);
}

// sqrt(x) rounded, s, and the residual x - s^2 (exact), from which the exact square root is
// s + residual / (2 s) to a relative 2^-106.
struct TRoot {
  double x = 0.0;
  double s = 0.0;
  double residual = 0.0;
};
template <bool Fused>
[[gnu::always_inline]] inline TRoot RootOf(double x) {
  TRoot root{.x = x, .s = std::sqrt(x)};
  double p = 0.0;
  double pe = 0.0;
  TwoProduct<Fused>(root.s, root.s, p, pe);
  root.residual = (x - p) - pe;  // x - p is exact (Sterbenz)
  return root;
}

// x^0.5 for FastPowerLow < x < FastPowerHigh; false when std::pow must decide.
[[gnu::always_inline]] inline bool SquareRoot(const TRoot& root, double& r) {
  r = root.s;
  // The remainder sqrt(x) - r is residual / (2 r).
  return std::fabs(root.residual) < 2.0 * SafeRemainder * r * UnitInLastPlace(r);
}

// x^1.5 = x sqrt(x) for FastPowerLow < x < FastPowerHigh; false when std::pow must decide.
template <bool Fused>
[[gnu::always_inline]] inline bool OneAndHalfPower(const TRoot& root, double& r) {
  double h = 0.0;
  double l = 0.0;
  TwoProduct<Fused>(root.x, root.s, h, l);
  // x residual / (2 s) = residual s / 2 to a relative 2^-52 of a term of 2^-53 relative.
  return RoundedSafely(h, l + 0.5 * root.residual * root.s, r);
}

// x^-0.5 = 1 / sqrt(x) for FastPowerLow < x < FastPowerHigh; false when std::pow must decide.
template <bool Fused>
[[gnu::always_inline]] inline bool MinusHalfPower(double x, double& r) {
  const double a = 1.0 / std::sqrt(x);
  // x a^2 = 1 + eta exactly, and x^-0.5 = a (1 + eta)^-0.5 = a - a eta / 2 to O(eta^2).
  double p = 0.0;
  double pe = 0.0;
  TwoProduct<Fused>(a, a, p, pe);
  double q = 0.0;
  double qe = 0.0;
  TwoProduct<Fused>(x, p, q, qe);
  const double eta = ((q - 1.0) + qe) + x * pe;  // q - 1 is exact (Sterbenz)
  return RoundedSafely(a, -0.5 * a * eta, r);
}

// x^y through the square root for the exponents above; false when Power must go on.
template <bool Fused>
[[gnu::always_inline]] inline bool FastPower(double x, double y, double& r) {
  if (!(x > FastPowerLow && x < FastPowerHigh)) return false;
  if (y == 1.0) {
    r = x;  // exact, so std::pow gives it too
    return true;
  }
  if (y == 1.5) return OneAndHalfPower<Fused>(RootOf<Fused>(x), r);
  if (y == 0.5) return SquareRoot(RootOf<Fused>(x), r);
  if (y == -0.5) return MinusHalfPower<Fused>(x, r);
  return false;
}

// PowerPair for m = 1.5 or 0.5 within the fast range; false when PowerPair must go on.
template <bool Fused>
[[gnu::always_inline]] inline bool FastPowerPair(double x, double m, TPowerPair& pair) {
  if (!(x > FastPowerLow && x < FastPowerHigh && (m == 1.5 || m == 0.5))) return false;
  const TRoot root = RootOf<Fused>(x);
  double r = 0.0;
  const double half = SquareRoot(root, r) ? r : std::pow(x, 0.5);
  if (m == 1.5) {
    pair = {.Upper = OneAndHalfPower<Fused>(root, r) ? r : std::pow(x, 1.5), .Lower = half};
  } else {
    pair = {.Upper = half, .Lower = MinusHalfPower<Fused>(x, r) ? r : std::pow(x, -0.5)};
  }
  return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The processor's fused multiply-add where it has one: a test of the feature word that the
// runtime fills once, before the program's constructors run.
inline bool HasFusedMultiplyAdd() {
  return __builtin_cpu_supports("fma");
}
[[gnu::target("fma")]] bool FusedFastPower(double x, double y, double& r) {
  return FastPower<true>(x, y, r);
}
[[gnu::target("fma")]] bool FusedFastPowerPair(double x, double m, TPowerPair& pair) {
  return FastPowerPair<true>(x, m, pair);
}
#else
bool HasFusedMultiplyAdd() {
  return false;
}
bool FusedFastPower(double x, double y, double& r) {
  return FastPower<false>(x, y, r);
}
bool FusedFastPowerPair(double x, double m, TPowerPair& pair) {
  return FastPowerPair<false>(x, m, pair);
}
#endif

}  // namespace

double Power(double x, double y) {
  double r = 0.0;
  if (HasFusedMultiplyAdd() ? FusedFastPower(x, y, r) : FastPower<false>(x, y, r)) return r;
  if (y == 0.0) return 1.0;
  if (x == 0.0) {
    if (y > 0.0) return 0.0;
    throw EZeroDivide("Floating point division by zero");
  }
  if (x < 0.0 && std::trunc(y) != y) throw EInvalidOp("Invalid floating point operation");
  return std::pow(x, y);
}

TPowerPair PowerPair(double x, double m) {
  TPowerPair pair;
  if (HasFusedMultiplyAdd() ? FusedFastPowerPair(x, m, pair) : FastPowerPair<false>(x, m, pair)) {
    return pair;
  }
  pair.Upper = Power(x, m);
  pair.Lower = Power(x, m - 1.0);
  return pair;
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
