// Ranks, rank correlation and partial rank correlation against hand-computed values.
#include "studies/sensitivity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "studies/sampling.h"

namespace orvante {
namespace {

TEST(Sensitivity, TiesShareTheMeanOfTheirRanks) {
  EXPECT_EQ(Ranks({10, 20, 20, 5}), (std::vector<double>{2, 3.5, 3.5, 1}));
  EXPECT_EQ(Ranks({3, 3, 3}), (std::vector<double>{2, 2, 2}));
  EXPECT_TRUE(Ranks({}).empty());
}

TEST(Sensitivity, RankCorrelationOfHandComputedCases) {
  // Without ties rho = 1 - 6 sum d^2 / (n (n^2 - 1)): two swapped pairs give 1 - 24/120.
  EXPECT_NEAR(*RankCorrelation({1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}), 0.8, 1e-15);
  // Any increasing function has rank correlation 1, any decreasing one -1.
  EXPECT_DOUBLE_EQ(*RankCorrelation({0.1, 1, 10, 100}, {-5, 0, 0.1, 1e9}), 1.0);
  EXPECT_DOUBLE_EQ(*RankCorrelation({1, 2, 3}, {9, 4, 1}), -1.0);
  // Undefined for an output that does not vary or a single run.
  EXPECT_FALSE(RankCorrelation({1, 2, 3}, {7, 7, 7}));
  EXPECT_FALSE(RankCorrelation({1}, {2}));
}

TEST(Sensitivity, PartialRankCorrelationOfTwoParametersIsTheClosedForm) {
  // With two parameters, PRCC_1 = (r1y - r12 r2y) / sqrt((1 - r12^2)(1 - r2y^2)) on ranks.
  TRandomStream random(3);
  std::vector<double> x1, x2, y;
  for (int i = 0; i < 40; ++i) {
    x1.push_back(random.Uniform());
    x2.push_back(random.Uniform() + 0.3 * x1.back());
    y.push_back(std::exp(2 * x1.back()) + x2.back() + 0.5 * random.Uniform());
  }
  const double r1y = *RankCorrelation(x1, y), r2y = *RankCorrelation(x2, y);
  const double r12 = *RankCorrelation(x1, x2);
  const auto prcc = PartialRankCorrelations({x1, x2}, y);
  ASSERT_TRUE(prcc[0] && prcc[1]);
  EXPECT_NEAR(*prcc[0], (r1y - r12 * r2y) / std::sqrt((1 - r12 * r12) * (1 - r2y * r2y)), 1e-12);
  EXPECT_NEAR(*prcc[1], (r2y - r12 * r1y) / std::sqrt((1 - r12 * r12) * (1 - r1y * r1y)), 1e-12);
}

TEST(Sensitivity, PartialRankCorrelationOrdersStrongWeakAndIdleParameters) {
  TRandomStream random(9);
  std::vector<std::vector<double>> x(3);
  std::vector<double> y;
  for (int i = 0; i < 200; ++i) {
    for (auto& column : x) column.push_back(random.Uniform());
    y.push_back(-5 * x[0].back() + 0.5 * x[1].back() + 0.2 * random.Uniform());  // x3 idle
  }
  const auto prcc = PartialRankCorrelations(x, y);
  EXPECT_LT(*prcc[0], -0.9);
  EXPECT_GT(*prcc[1], 0.3);
  EXPECT_LT(std::fabs(*prcc[2]), 0.2);
}

TEST(Sensitivity, PartialRankCorrelationIsUndefinedWithoutEnoughRunsOrVariation) {
  EXPECT_FALSE(PartialRankCorrelations({{1, 2, 3}, {3, 1, 2}}, {1, 2, 3})[0]);  // n < p + 2
  const auto constant =
      PartialRankCorrelations({{1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}}, {2, 1, 4, 3, 5});
  EXPECT_FALSE(constant[0]);
  EXPECT_FALSE(constant[1]);
}

}  // namespace
}  // namespace orvante
