// Uniform numbers, Latin hypercube and Monte Carlo plans, and the normal quantile.
#include "studies/sampling.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace orvante {

namespace {

// Value of the polynomial c[0] + c[1] r + ... + c[7] r^7 (Horner's scheme).
double Polynomial(const double (&c)[8], double r) {
  // Starts at the highest coefficient and folds in one lower term per step. Seven multiplications
  // serve all six tables, whose denominators store their constant term 1.0 explicitly so that they
  // fit the same loop.
  double value = c[7];
  for (int i = 6; i >= 0; --i) value = value * r + c[i];
  return value;
}

}  // namespace

double TRandomStream::Uniform() {
  // A power of two, so the final multiplication only shifts the exponent and adds no rounding of
  // its own.
  constexpr double unit = 0x1.0p-53;  // 2^-53
  const std::uint64_t top53 = Engine() >> 11;
  // The half step lifts the result off zero: a word whose top 53 bits are all clear gives 0.5 *
  // 2^-53 = 2^-54.
  return (static_cast<double>(top53) + 0.5) * unit;
}

std::uint64_t TRandomStream::Below(std::uint64_t bound) {
  if (bound == 0) throw std::invalid_argument("TRandomStream::Below needs a bound of at least 1");
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The bracketed term is 2^64 mod bound, reached without overflowing 64 bits. For bound 10, max %
  // 10 is 5, so the six highest words are dropped and the accepted count is a multiple of 10. When
  // bound is a power of two the outer % turns bound into 0, and no word is dropped.
  const std::uint64_t limit = max - (max % bound + 1) % bound;  // largest multiple minus 1
  std::uint64_t word = Engine();
  while (word > limit) word = Engine();
  return word % bound;
}

std::vector<std::vector<double>> UnitSamples(std::size_t runs, std::size_t parameters,
                                             TSamplingMethod method, std::uint64_t seed) {
  // One stream feeds the whole plan, so the order of the loops below is part of the result:
  // reordering the draws changes the samples that a given seed yields.
  TRandomStream random(seed);
  std::vector<std::vector<double>> samples(runs, std::vector<double>(parameters));
  if (method == TSamplingMethod::MonteCarlo) {
    for (auto& run : samples) {
      for (double& u : run) u = random.Uniform();
    }
    return samples;
  }
  std::vector<std::size_t> strata(runs);
  for (std::size_t p = 0; p < parameters; ++p) {
    // Restarts from the identity, so a parameter's permutation depends on its own draws and not on
    // the previous parameter's shuffle.
    std::iota(strata.begin(), strata.end(), std::size_t{0});
    // Here i is the number of entries still unshuffled. Below(i) may pick i - 1 itself, leaving
    // the entry in place, which a uniform permutation requires. With 0 or 1 runs nothing is drawn.
    for (std::size_t i = runs; i > 1; --i) {
      std::swap(strata[i - 1], strata[random.Below(i)]);
    }
    for (std::size_t run = 0; run < runs; ++run) {
      // Stratum k covers k / runs to (k + 1) / runs. With 4 runs, stratum 2 and a draw of 0.5 the
      // sample is 2.5 / 4 = 0.625.
      samples[run][p] =
          (static_cast<double>(strata[run]) + random.Uniform()) / static_cast<double>(runs);
    }
  }
  return samples;
}

double NormalQuantile(double p) {
  // Written as a negated condition so that NaN, which fails both comparisons, is rejected too.
  if (!(p > 0.0 && p < 1.0)) throw std::domain_error("NormalQuantile needs 0 < p < 1");
  // Central region |p - 0.5| <= 0.425.
  static constexpr double a[8] = {3.3871328727963666080e0,  1.3314166789178437745e+2,
                                  1.9715909503065514427e+3, 1.3731693765509461125e+4,
                                  4.5921953931549871457e+4, 6.7265770927008700853e+4,
                                  3.3430575583588128105e+4, 2.5090809287301226727e+3};
  static constexpr double b[8] = {1.0,
                                  4.2313330701600911252e+1,
                                  6.8718700749205790830e+2,
                                  5.3941960214247511077e+3,
                                  2.1213794301586595867e+4,
                                  3.9307895800092710610e+4,
                                  2.8729085735721942674e+4,
                                  5.2264952788528545610e+3};
  // Intermediate tails, r = sqrt(-ln(min(p, 1-p))) <= 5.
  static constexpr double c[8] = {1.42343711074968357734e0,  4.63033784615654529590e0,
                                  5.76949722146069140550e0,  3.64784832476320460504e0,
                                  1.27045825245236838258e0,  2.41780725177450611770e-1,
                                  2.27238449892691845833e-2, 7.74545014278341407640e-4};
  static constexpr double d[8] = {1.0,
                                  2.05319162663775882187e0,
                                  1.67638483018380384940e0,
                                  6.89767334985100004550e-1,
                                  1.48103976427480074590e-1,
                                  1.51986665636164571966e-2,
                                  5.47593808499534494600e-4,
                                  1.05075007164441684324e-9};
  // Far tails, r > 5.
  static constexpr double e[8] = {6.65790464350110377720e0,  5.46378491116411436990e0,
                                  1.78482653991729133580e0,  2.96560571828504891230e-1,
                                  2.65321895265761230930e-2, 1.24266094738807843860e-3,
                                  2.71155556874348757815e-5, 2.01033439929228813265e-7};
  static constexpr double f[8] = {1.0,
                                  5.99832206555887937690e-1,
                                  1.36929880922735805310e-1,
                                  1.48753612908506148525e-2,
                                  7.86869131145613259100e-4,
                                  1.84631831751005468180e-5,
                                  1.42151175831644588870e-7,
                                  2.04426310338993978564e-15};
  constexpr double centralHalfWidth = 0.425;
  constexpr double centralConstant = 0.180625;  // 0.425^2
  constexpr double tailSplit = 5.0;
  constexpr double tailShift = 1.6;

  const double q = p - 0.5;
  // Covers p from 0.075 to 0.925. The factor q gives the result its sign and makes p = 0.5 return
  // exactly 0.
  if (std::fabs(q) <= centralHalfWidth) {
    const double r = centralConstant - q * q;
    return q * Polynomial(a, r) / Polynomial(b, r);
  }
  // Works on the smaller tail, so one set of coefficients serves both sides. For p = 0.025, r is
  // about 1.92, the intermediate branch applies and the result is about -1.96. The split at r = 5
  // corresponds to a tail of e^-25, about 1.4e-11.
  const double r = std::sqrt(-std::log(q < 0.0 ? p : 1.0 - p));
  const double x = r <= tailSplit ? Polynomial(c, r - tailShift) / Polynomial(d, r - tailShift)
                                  : Polynomial(e, r - tailSplit) / Polynomial(f, r - tailSplit);
  // The ratio gives the magnitude only, since its coefficients and shifted arguments are positive;
  // the lower tail gets its minus sign here.
  return q < 0.0 ? -x : x;
}

double NormalCdf(double x) {
  // Using erfc directly keeps small lower-tail probabilities accurate, where 1 + erf would cancel
  // to few digits.
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

}  // namespace orvante
