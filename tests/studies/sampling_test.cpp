// Random numbers, sampling plans and the normal quantile: values against published ones, the
// Latin hypercube property, and a sequence that must never change (seeds of published
// ensembles and resumed ones depend on it).
#include "studies/sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace orvante {
namespace {

TEST(NormalQuantile, MatchesPublishedPercentagePoints) {
  // Reference values: standard normal tables (Abramowitz and Stegun 26.2), to 15 digits.
  struct TCase {
    double P, X;
  };
  for (const TCase c : {TCase{0.5, 0.0}, TCase{0.975, 1.959963984540054},
                        TCase{0.025, -1.959963984540054}, TCase{0.999, 3.090232306167813},
                        TCase{0.75, 0.6744897501960817}, TCase{1e-10, -6.361340902404056}}) {
    EXPECT_NEAR(NormalQuantile(c.P), c.X, 1e-14 * std::max(1.0, std::fabs(c.X))) << c.P;
  }
}

TEST(NormalQuantile, InvertsTheDistributionFunctionInEveryRegion) {
  // Central region, intermediate tails (r <= 5) and far tails (r > 5: p below about 1e-11).
  for (double p : {1e-300, 1e-20, 1e-12, 1e-5, 0.01, 0.07, 0.3, 0.5, 0.6, 0.93, 0.999999}) {
    const double x = NormalQuantile(p);
    EXPECT_NEAR(NormalCdf(x), p, 1e-12 * p) << p;
    if (p > 1e-6) {  // 1 - p exact enough for the comparison
      EXPECT_NEAR(NormalQuantile(1.0 - p) + x, 0.0, 1e-9 * std::fabs(x)) << "symmetry at " << p;
    }
  }
}

TEST(NormalQuantile, RefusesProbabilitiesOutsideTheOpenInterval) {
  for (double p : {0.0, 1.0, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(NormalQuantile(p), std::domain_error) << p;
  }
}

TEST(RandomStream, SequenceIsFixedForASeed) {
  // The first numbers of seed 2026; they may never change.
  TRandomStream random(2026);
  const double first = random.Uniform();
  const double second = random.Uniform();
  const std::uint64_t third = random.Below(1000);
  TRandomStream again(2026);
  EXPECT_EQ(again.Uniform(), first);
  EXPECT_EQ(again.Uniform(), second);
  EXPECT_EQ(again.Below(1000), third);
  EXPECT_DOUBLE_EQ(first, 0.31749613579856178);
  EXPECT_DOUBLE_EQ(second, 0.6543572691211843);
  EXPECT_EQ(third, 641u);
}

TEST(RandomStream, UniformStaysInsideTheOpenIntervalAndBelowCoversItsRange) {
  TRandomStream random(7);
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) {
    const double u = random.Uniform();
    ASSERT_GT(u, 0.0);
    ASSERT_LT(u, 1.0);
    ++counts[random.Below(3)];
  }
  for (int count : counts) EXPECT_NEAR(count, 10000, 400);  // about 4 standard deviations
  EXPECT_EQ(random.Below(1), 0u);
  EXPECT_THROW(random.Below(0), std::invalid_argument);
}

TEST(UnitSamples, LatinHypercubeUsesEveryStratumOfEveryParameterOnce) {
  const std::size_t runs = 50;
  const auto samples = UnitSamples(runs, 3, TSamplingMethod::LatinHypercube, 11);
  ASSERT_EQ(samples.size(), runs);
  for (std::size_t p = 0; p < 3; ++p) {
    std::set<std::size_t> strata;
    for (const auto& run : samples) {
      ASSERT_GT(run[p], 0.0);
      ASSERT_LT(run[p], 1.0);
      strata.insert(static_cast<std::size_t>(run[p] * runs));
    }
    EXPECT_EQ(strata.size(), runs) << "parameter " << p;
  }
  // The parameters are permuted independently.
  std::size_t sameStratum = 0;
  for (const auto& run : samples) {
    sameStratum +=
        static_cast<std::size_t>(run[0] * runs) == static_cast<std::size_t>(run[1] * runs);
  }
  EXPECT_LT(sameStratum, 5u);
}

TEST(UnitSamples, SameSeedSameSamplesOtherSeedOtherSamples) {
  for (TSamplingMethod method : {TSamplingMethod::LatinHypercube, TSamplingMethod::MonteCarlo}) {
    EXPECT_EQ(UnitSamples(20, 2, method, 5), UnitSamples(20, 2, method, 5));
    EXPECT_NE(UnitSamples(20, 2, method, 5), UnitSamples(20, 2, method, 6));
  }
  const auto monteCarlo = UnitSamples(4000, 1, TSamplingMethod::MonteCarlo, 3);
  double sum = 0.0;
  for (const auto& run : monteCarlo) sum += run[0];
  EXPECT_NEAR(sum / 4000, 0.5, 0.02);
}

}  // namespace
}  // namespace orvante
