// Random numbers and sampling plans of the ensembles, the same on every platform: the
// generator is std::mt19937_64 (its sequence is fixed by the C++ standard), and every
// transform from its 64-bit words to numbers is written here, because the distributions of
// the standard library are free to differ between implementations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace orvante {

// A seeded stream of uniform numbers.
class TRandomStream {
 public:
  explicit TRandomStream(std::uint64_t seed) : Engine(seed) {}
  // A uniform number in the open interval (0, 1): the top 53 bits of one word, centred in
  // their interval of width 2^-53, so that neither 0 nor 1 ever comes out.
  double Uniform();
  // A uniform integer in 0 .. bound-1 (bound >= 1), without modulo bias (rejection of the
  // words above the largest multiple of bound).
  std::uint64_t Below(std::uint64_t bound);

 private:
  std::mt19937_64 Engine;
};

// How the unit samples of a design are drawn.
enum class TSamplingMethod {
  LatinHypercube,  // each parameter's (0, 1) divided into `runs` strata, each stratum once
  MonteCarlo,      // independent uniform numbers
};

// The unit samples of an ensemble: result[run][parameter] in (0, 1), drawn from seed.
// Latin hypercube (McKay, Beckman and Conover 1979): for each parameter in turn, a random
// permutation of the strata (Fisher-Yates) and a uniform position inside each stratum.
// Monte Carlo: one uniform number per run and parameter, run by run.
std::vector<std::vector<double>> UnitSamples(std::size_t runs, std::size_t parameters,
                                             TSamplingMethod method, std::uint64_t seed);

// The standard normal quantile: the x with Phi(x) = p, 0 < p < 1. Algorithm AS 241, PPND16
// (M. J. Wichura 1988, "The percentage points of the normal distribution", Applied
// Statistics 37(3), 477-484), relative accuracy about 1e-16.
double NormalQuantile(double p);

// The standard normal distribution function Phi(x) = erfc(-x / sqrt 2) / 2.
double NormalCdf(double x);

}  // namespace orvante
