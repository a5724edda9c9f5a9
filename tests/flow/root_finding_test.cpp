// Iterate and Bisection on scripted objectives: the first unconditional Newton step, the
// pull-back of negative and the cap of large trial values, the derivative sign test, the
// bracket test from the 15th iteration, bisection, and the guarded evaluations.
#include <cmath>
#include <cstdint>

#include "flow/flow_fixture.h"

namespace orvante::testing {
namespace {

using RootFinding = FlowTest;

constexpr const char* IterLimitLine =
    " Iter limit for negative X in subroutine ITER reached, call for assistance";
constexpr const char* SignChangeLine =
    "ITER/ERROR: Change of sign in the objective function implies a multiple solution -  check "
    "geometry";

// F = a (X - r) with a reported derivative d: Newton moves X to X - a (X - r) / d.
void Linear(TRecordingSimulation& sim, double a, double r, double d) {
  sim.Script = [=](double X, int, double& F, double& Derf) {
    F = a * (X - r);
    Derf = d;
  };
}

TEST_F(RootFinding, OneNewtonStepIsAlwaysTakenFromAConvergedStart) {
  // F(X0) = 5e-9 is below the tolerance 1e-8 already; X still moves by F / Derf = 1e-8.
  sim_->Script = [](double, int, double& F, double& Derf) {
    F = 5e-9;
    Derf = 0.5;
  };
  double X = -1.0, F = 0.0, Derf = 0.0;
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 0.25, 1e-8, 100, 3.0);
  EXPECT_EQ(status, TRootStatus::Converged);
  EXPECT_DOUBLE_EQ(X, 0.25 - 1e-8);
  EXPECT_EQ(F, 5e-9);
  EXPECT_EQ(Derf, 0.5);
  EXPECT_EQ(sim_->Evaluated, std::vector<double>({0.25}));
}

TEST_F(RootFinding, IterationLimitBelowOneTakesOnlyTheFirstStep) {
  for (const int maxIt : {0, -3}) {
    Linear(*sim_, 1.0, 0.3, 2.0);  // one step from 1.0: 1.0 - 0.7 / 2 = 0.65
    sim_->Evaluated.clear();
    double X = 0.0, F = 0.0, Derf = 0.0;
    const TRootStatus status =
        sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 1.0, 1e-8, maxIt, 3.0);
    EXPECT_EQ(status, TRootStatus::IterationLimit) << maxIt;
    EXPECT_DOUBLE_EQ(X, 0.65) << maxIt;
    EXPECT_EQ(sim_->Evaluated.size(), 1u) << maxIt;
  }
}

TEST_F(RootFinding, ConvergesOnASmoothRoot) {
  // F = X^2 - 0.09 from 1: Newton converges on 0.3 well within 100 iterations.
  sim_->Script = [](double X, int, double& F, double& Derf) {
    F = X * X - 0.09;
    Derf = 2.0 * X;
  };
  double X = 0.0, F = 0.0, Derf = 0.0;
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 1.0, 1e-8, 100, 3.0);
  EXPECT_EQ(status, TRootStatus::Converged);
  EXPECT_NEAR(X, 0.3, 1e-8);
  EXPECT_TRUE(NewLogLines().empty());
}

// Every Newton step from X lands on X - F = X - (X + shift) = -shift.
struct NegativeCase {
  double shift;
  bool logged;  // the sixth negative value, -shift, is below -1e-5
};

class NegativeTrialValues : public FlowTest, public ::testing::WithParamInterface<NegativeCase> {};

TEST_P(NegativeTrialValues, ArePulledBackFiveTimesAndTheSixthEndsWithCode3) {
  const double shift = GetParam().shift;
  sim_->Script = [=](double X, int, double& F, double& Derf) {
    F = X + shift;
    Derf = 1.0;
  };
  double X = 0.0, F = 0.0, Derf = 0.0;
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 1.0, 1e-8, 100, 3.0);
  EXPECT_EQ(status, TRootStatus::NegativeTrials);
  // Each pull-back divides the last abscissa by one more than the negative count:
  // 1, 1/2, 1/2/3, 1/6/4, 1/24/5, 1/120/6.
  const std::vector<double> expected{1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720};
  ASSERT_EQ(sim_->Evaluated.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(sim_->Evaluated[i], expected[i], 1e-15) << i;
  }
  EXPECT_NEAR(X, -shift, 1e-15);
  if (GetParam().logged) {
    EXPECT_EQ(NewLogLines(), std::vector<std::string>({"", IterLimitLine}));
  } else {
    EXPECT_TRUE(NewLogLines().empty());
  }
  EXPECT_TRUE(sim_->Codes.empty());
}

INSTANTIATE_TEST_SUITE_P(RootFinding, NegativeTrialValues,
                         ::testing::Values(NegativeCase{1.0, true}, NegativeCase{5e-6, false},
                                           NegativeCase{2e-5, true}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(RootFinding, LargeTrialValuesAreCappedAndTheSixthEndsWithCode4) {
  // Root at 10, above the limit 3: every Newton step lands on 10 and is capped to 2.7.
  Linear(*sim_, 1.0, 10.0, 1.0);
  double X = 0.0, F = 0.0, Derf = 0.0;
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 0.0, 1e-8, 100, 3.0);
  EXPECT_EQ(status, TRootStatus::AboveUpperLimit);
  EXPECT_EQ(sim_->Evaluated, std::vector<double>({0.0, 2.7, 2.7, 2.7, 2.7, 2.7}));
  EXPECT_TRUE(NewLogLines().empty());
}

TEST_F(RootFinding, ANegativeTrialValueDoesNotResetTheCountOfLargeOnes) {
  // Newton lands on 10 (capped to 2.7) except after the third evaluation, where it lands on
  // -1 and is pulled back to 2.7 / 2. Four more capped values then make six.
  sim_->Script = [](double X, int call, double& F, double& Derf) {
    F = call == 2 ? X + 1.0 : X - 10.0;
    Derf = 1.0;
  };
  double X = 0.0, F = 0.0, Derf = 0.0;
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 0.0, 1e-8, 100, 3.0);
  EXPECT_EQ(status, TRootStatus::AboveUpperLimit);
  EXPECT_EQ(sim_->Evaluated, std::vector<double>({0.0, 2.7, 2.7, 1.35, 2.7, 2.7, 2.7}));
}

TEST_F(RootFinding, AZeroDerivativeCountsAsNonNegative) {
  // The derivative is negative at X0 and exactly zero at the next point: a change of sign.
  sim_->Script = [](double X, int call, double& F, double& Derf) {
    F = 0.3 - X;
    Derf = call == 0 ? -1.0 : 0.0;
  };
  double X = 0.0, F = 0.0, Derf = 0.0;
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 0.1, 1e-8, 100, 3.0);
  EXPECT_EQ(status, TRootStatus::DerivativeSignChange);
  EXPECT_EQ(sim_->Evaluated.size(), 2u);
  EXPECT_EQ(NewLogLines(), std::vector<std::string>({"", SignChangeLine}));
}

TEST_F(RootFinding, AResidualThatKeepsItsSignWritesTheNoticeFromIteration15) {
  // F = 1e-3 (X - 0.3) with a reported derivative of 1: Newton creeps up from 0.1 by a
  // thousandth of the distance per step, so F keeps its sign and never meets the tolerance.
  // In iteration 15 the evaluated point is 0.3 - 0.2 * 0.999^15, F = -2e-4 * 0.999^15 =
  // -1.9702e-4, and the new X = 0.3 - 0.2 * 0.999^16 = 0.10318.
  for (const int maxIt : {14, 16}) {
    Linear(*sim_, 1e-3, 0.3, 1.0);
    sim_->Evaluated.clear();
    firstLine_ = LogLines().size();
    double X = 0.0, F = 0.0, Derf = 0.0;
    const TRootStatus status =
        sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 0.1, 1e-8, maxIt, 3.0);
    EXPECT_EQ(status, TRootStatus::IterationLimit);
    EXPECT_EQ(sim_->Evaluated.size(), static_cast<std::size_t>(maxIt + 1));
    if (maxIt == 14) {
      EXPECT_TRUE(NewLogLines().empty());
    } else {
      const std::string notice = "USE STOPPING CRITERIA OF WALRUS (RELATIVE) REDUCE BY FACTOR OF 5";
      const std::vector<std::string> lines = NewLogLines();
      ASSERT_EQ(lines.size(), 8u);
      EXPECT_EQ(
          std::vector<std::string>(lines.begin(), lines.begin() + 4),
          std::vector<std::string>({"", notice, " I=15 F=-1.97E-04 X=1.03E-01 Derf=1.00E+00", ""}));
      EXPECT_EQ(lines[5], notice);
      EXPECT_EQ(lines[6].substr(0, 5), " I=16");
    }
  }
}

TEST_F(RootFinding, AResidualThatChangesSignEndsInBisectionWithALaggingBracket) {
  // F = 1e-3 (X - 0.3) with a reported derivative of 1e-3 / 1.9: every Newton step overshoots
  // the root by 90 % of the distance, so the residual alternates in sign. Up to iteration 14
  // nothing happens; in iteration 15 Bisection takes the bracket from the point evaluated in
  // that iteration (evaluation 15) to the new Newton value, and closes it on the root.
  Linear(*sim_, 1e-3, 0.3, 1e-3 / 1.9);
  double X = 0.0, F = 0.0, Derf = 0.0;
  sim_->LastObjectiveName = "";
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 0.1, 1e-8, 100, 3.0);
  EXPECT_EQ(status, TRootStatus::Converged);
  EXPECT_NEAR(X, 0.3, 1e-8);  // the midpoint of a bracket narrower than 1e-8 around 0.3
  EXPECT_STREQ(sim_->LastObjectiveName, "Scripted");
  ASSERT_GT(sim_->Evaluated.size(), 18u);
  const double evaluated15 = sim_->Evaluated[15];
  const double newton15 = evaluated15 - 1.9 * (evaluated15 - 0.3);
  EXPECT_DOUBLE_EQ(sim_->Evaluated[16], std::min(evaluated15, newton15));
  EXPECT_DOUBLE_EQ(sim_->Evaluated[17], std::max(evaluated15, newton15));
  EXPECT_TRUE(NewLogLines().empty());
  // The run's count holds the Newton and the bisection evaluations; none is the plane's.
  EXPECT_EQ(sim_->ObjectiveEvaluations, static_cast<std::int64_t>(sim_->Evaluated.size()));
  EXPECT_EQ(sim_->PlaneEvaluations, 0);
}

TEST_F(RootFinding, BisectionOnTheUnitIntervalFindsTheRootAfter27Halvings) {
  // The bracket halves from 1 to 2^-27 = 7.5e-9 < 1e-8: 27 halvings after the three
  // evaluations at 0, 1 and 0.5.
  Linear(*sim_, 1.0, 0.3, 1.0);
  double Root = 0.0, FRoot = 1.0;
  sim_->Bisection(0.0, 1.0, sim_->ScriptedFct(), 1e-8, Root, FRoot);
  EXPECT_NEAR(Root, 0.3, 1e-8);
  EXPECT_NEAR(FRoot, 0.0, 1e-8);
  EXPECT_EQ(sim_->Evaluated.size(), 3u + 27u);
  EXPECT_FALSE(sim_->StopFlag);
}

TEST_F(RootFinding, BisectionStopsTheRunAfter41Halvings) {
  // A bracket of 1e5 is still 1e5 / 2^41 = 4.5e-8 wide after 41 halvings.
  Linear(*sim_, 1.0, 0.3, 1.0);
  double Root = 0.0, FRoot = 0.0;
  sim_->Bisection(0.0, 1e5, sim_->ScriptedFct(), 1e-8, Root, FRoot);
  EXPECT_TRUE(sim_->StopFlag);
  EXPECT_EQ(sim_->Codes, std::vector<int>({4018}));
  EXPECT_EQ(sim_->Messages[0], orvante2007messages::generalerrormessage);
  EXPECT_EQ(NewLogLines(), std::vector<std::string>({orvante2007messages::bisectionerrormessage,
                                                     orvante2007messages::applicationterminated}));
  EXPECT_EQ(sim_->Evaluated.size(), 3u + 41u);
}

TEST_F(RootFinding, AnErrorInTheObjectiveIsTracedWithItsNameAndStopsTheRun) {
  // The second evaluation divides by zero after writing F: the trace shows the objective's
  // name, the trial value and F and Derf as they stood, and Iterate returns at once.
  sim_->Script = [](double X, int call, double& F, double& Derf) {
    volatile double zero = 0.0;
    F = call == 1 ? 1.0 / zero : X - 0.3;
    Derf = 1.0;
  };
  double X = 0.0, F = 0.0, Derf = 0.0;
  const TRootStatus status = sim_->Iterate(X, F, Derf, sim_->ScriptedFct(), 0.5, 1e-8, 100, 3.0);
  EXPECT_TRUE(sim_->StopFlag);
  EXPECT_EQ(sim_->Codes, std::vector<int>({1023}));
  EXPECT_EQ(status, TRootStatus::Abandoned);
  EXPECT_EQ(NewLogLines(),
            std::vector<std::string>({"ERROR in \"Scripted(0.3,overflow,1\" procedure",
                                      "Floating point division by zero",
                                      "Simulation has been terminated."}));
}

TEST_F(RootFinding, AnErrorInABisectionEvaluationIsTracedWithTheLastObjectiveName) {
  sim_->LastObjectiveName = "ImplicitOverlandFlow";
  sim_->Script = [](double X, int, double& F, double& Derf) {
    F = std::sqrt(X - 0.5);  // invalid below 0.5: at the lower end
    Derf = 1.0;
  };
  double Root = 0.0, FRoot = 0.0;
  sim_->Bisection(0.0, 1.0, sim_->ScriptedFct(), 1e-8, Root, FRoot);
  EXPECT_TRUE(sim_->StopFlag);
  EXPECT_EQ(sim_->Codes, std::vector<int>({1023}));
  EXPECT_EQ(sim_->Evaluated.size(), 1u);
  EXPECT_EQ(NewLogLines(),
            std::vector<std::string>({"ERROR in \"ImplicitOverlandFlow(0,invalid,1\" procedure",
                                      "Invalid floating point operation",
                                      "Simulation has been terminated."}));
}

}  // namespace
}  // namespace orvante::testing
