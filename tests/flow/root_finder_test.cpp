// The model-free root finder on plain functions: no simulation object, no log.
#include "flow/root_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvante {
namespace {

// An objective over a residual function f and its derivative df that records every trial.
struct Recorder {
  double (*f)(double);
  double (*df)(double);
  std::vector<double> trials = {};
  bool operator()(double X, double& F, double& Derf) {
    trials.push_back(X);
    F = f(X);
    Derf = df(X);
    return true;
  }
};

const auto NoNotice = [](int, double, double, double) {};

TEST(NewtonRoot, ConvergesQuadraticallyOnASmoothRoot) {
  // X^2 - 2 from 1: 1.5, 1.4166667, 1.4142157, 1.4142136; |F| < 1e-8 at the fifth value
  // (4.5e-12), and X holds one more Newton update.
  Recorder r{[](double x) { return x * x - 2.0; }, [](double x) { return 2.0 * x; }};
  const TRootResult result = NewtonRoot(r, 1.0, {.UpperLimit = 10.0}, NoNotice);
  EXPECT_EQ(result.Status, TRootStatus::Converged);
  EXPECT_NEAR(result.X, std::sqrt(2.0), 1e-15);
  ASSERT_EQ(r.trials.size(), 5u);
  EXPECT_NEAR(r.trials[1], 1.5, 1e-15);
  EXPECT_NEAR(r.trials[2], 17.0 / 12.0, 1e-15);
  EXPECT_LT(std::fabs(result.F), 1e-8);
}

TEST(NewtonRoot, NegativeTrialsArePulledBackAndTheSixthInARowEndsTheSearch) {
  // F = X + 1 has its root at -1: every step lands at -1 and is pulled back to the last
  // abscissa / (n + 1): 1 -> 1/2 (after -1), 1/2 -> 1/6, 1/6 -> 1/24, 1/24 -> 1/120,
  // 1/120 -> 1/720; the sixth negative value ends the search.
  Recorder r{[](double x) { return x + 1.0; }, [](double) { return 1.0; }};
  const TRootResult result = NewtonRoot(r, 1.0, {.UpperLimit = 10.0}, NoNotice);
  EXPECT_EQ(result.Status, TRootStatus::NegativeTrials);
  EXPECT_EQ(result.X, -1.0);
  const std::vector<double> expected{1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720};
  ASSERT_EQ(r.trials.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(r.trials[i], expected[i], 1e-15);
}

TEST(NewtonRoot, TrialsAboveTheUpperLimitAreCappedAndTheSixthEndsTheSearch) {
  // F = 100 - X from 0: every step goes to 100, capped at 0.9 x 10 = 9.
  Recorder r{[](double x) { return 100.0 - x; }, [](double) { return -1.0; }};
  const TRootResult result = NewtonRoot(r, 0.0, {.UpperLimit = 10.0}, NoNotice);
  EXPECT_EQ(result.Status, TRootStatus::AboveUpperLimit);
  EXPECT_EQ(result.X, 9.0);
  EXPECT_EQ(r.trials.size(), 6u);
}

TEST(NewtonRoot, ADerivativeThatChangesSignEndsTheSearch) {
  // sin X from 4.8 (derivative cos 4.8 = 0.087 > 0): the step lands at 16.2, where the
  // derivative cos 16.2 = -0.88 is negative.
  Recorder r{[](double x) { return std::sin(x); }, [](double x) { return std::cos(x); }};
  const TRootResult result = NewtonRoot(r, 4.8, {.UpperLimit = 100.0}, NoNotice);
  EXPECT_EQ(result.Status, TRootStatus::DerivativeSignChange);
  EXPECT_EQ(r.trials.size(), 2u);
  EXPECT_NEAR(r.trials[1], 4.8 - std::sin(4.8) / std::cos(4.8), 1e-12);
}

TEST(NewtonRoot, AFlatDerivativeAndTheIterationLimitHaveTheirOwnStatus) {
  Recorder flat{[](double x) { return 1.0 + 1e-10 * x; }, [](double) { return 1e-10; }};
  EXPECT_EQ(NewtonRoot(flat, 1.0, {.UpperLimit = 1e12}, NoNotice).Status,
            TRootStatus::FlatDerivative);
  // X^10 - 1 from 5 creeps down by about a tenth per step: five steps are not enough.
  Recorder slow{[](double x) { return std::pow(x, 10) - 1.0; },
                [](double x) { return 10.0 * std::pow(x, 9); }};
  const TRootResult result = NewtonRoot(
      slow, 5.0, {.MaxIterations = 5, .UpperLimit = 10.0, .BracketTestFrom = 99}, NoNotice);
  EXPECT_EQ(result.Status, TRootStatus::IterationLimit);
  EXPECT_EQ(slow.trials.size(), 6u);
}

TEST(NewtonRoot, LateResidualsThatKeepTheirSignAreNoticedAndASignChangeGivesABracket) {
  // From iteration 2 on, the test of the residual's sign applies. F = atan(X) - 0.5 from 0
  // approaches its root 0.4636 from below with F < 0 at every step once past the first:
  // the sign is kept and noticed until convergence.
  std::vector<int> noticed;
  const auto notice = [&](int i, double, double, double) { noticed.push_back(i); };
  Recorder below{[](double x) { return std::atan(x) - 0.5; },
                 [](double x) { return 1.0 / (1.0 + x * x); }};
  const TRootResult kept = NewtonRoot(
      below, 0.0, {.Tolerance = 1e-14, .UpperLimit = 10.0, .BracketTestFrom = 2}, notice);
  EXPECT_EQ(kept.Status, TRootStatus::Converged);
  EXPECT_FALSE(noticed.empty());
  EXPECT_EQ(noticed.front(), 2);
  // atan(X - 2) from 3.3 overshoots to 0.84, where the residual has the other sign: the
  // bracket runs from the previous Newton value, 3.3, to the new one (lagging by one iterate).
  Recorder across{[](double x) { return std::atan(x - 2.0); },
                  [](double x) { return 1.0 / (1.0 + (x - 2.0) * (x - 2.0)); }};
  const TRootResult bracket =
      NewtonRoot(across, 3.3, {.UpperLimit = 10.0, .BracketTestFrom = 1}, NoNotice);
  EXPECT_EQ(bracket.Status, TRootStatus::Bracketed);
  EXPECT_TRUE(bracket.NewIsLower);
  EXPECT_EQ(bracket.BracketHigh, 3.3);
  EXPECT_EQ(bracket.BracketLow, bracket.X);
}

TEST(NewtonRoot, AnObjectiveThatAsksToStopAbandonsTheSearch) {
  int calls = 0;
  const auto objective = [&](double, double& F, double& Derf) {
    F = 1.0;
    Derf = 1.0;
    return ++calls < 3;
  };
  EXPECT_EQ(NewtonRoot(objective, 5.0, {.UpperLimit = 10.0}, NoNotice).Status,
            TRootStatus::Abandoned);
  EXPECT_EQ(calls, 3);
}

TEST(BisectRoot, HalvesTheUnitIntervalToTheRoot) {
  // X - 1/3 on [0, 1]: the bracket is below 1e-8 after 27 halvings (2^-27 = 7.5e-9).
  Recorder r{[](double x) { return x - 1.0 / 3.0; }, [](double) { return 0.0; }};
  double root = 0.0;
  double froot = 0.0;
  EXPECT_EQ(BisectRoot(r, 0.0, 1.0, 1e-8, 40, root, froot), TRootStatus::Converged);
  EXPECT_NEAR(root, 1.0 / 3.0, 1e-8);
  EXPECT_EQ(froot, root - 1.0 / 3.0);
  EXPECT_EQ(r.trials.size(), 3u + 27u);
}

TEST(BisectRoot, MoreHalvingsThanTheLimitEndTheSearch) {
  Recorder r{[](double x) { return x - 1.0 / 3.0; }, [](double) { return 0.0; }};
  double root = 0.0;
  double froot = 0.0;
  EXPECT_EQ(BisectRoot(r, 0.0, 1.0, 1e-8, 10, root, froot), TRootStatus::IterationLimit);
  EXPECT_EQ(r.trials.size(), 3u + 11u);
}

TEST(NewtonSteps, StopsOnTheCallersTestOrAtTheLimit) {
  // Newton on X^2 - 9 from 1 with a relative-step test of 1e-6.
  const auto objective = [](double X, double& F, double& Derf) {
    F = X * X - 9.0;
    Derf = 2.0 * X;
    return true;
  };
  const auto relative = [](double step, double X) { return std::fabs(step / X) < 1e-6; };
  double X = 1.0;
  EXPECT_EQ(NewtonSteps(objective, X, 50, relative), TRootStatus::Converged);
  EXPECT_NEAR(X, 3.0, 1e-12);
  X = 1.0;
  EXPECT_EQ(NewtonSteps(objective, X, 2, relative), TRootStatus::IterationLimit);
  EXPECT_NEAR(X, 3.4, 1e-12);  // 1 -> 5 -> 3.4
}

}  // namespace
}  // namespace orvante
