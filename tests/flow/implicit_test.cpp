// The plane branch of the implicit kinematic-wave solver: dry intervals, the rising front,
// the reactions to the root finder's codes, guarded failures with their traces, and the
// sheet-flow benchmark against the analytical kinematic wave.
#include <cmath>

#include "base/errors.h"
#include "flow/flow_fixture.h"

namespace orvante::testing {
namespace {

using ImplicitPlane = FlowTest;

constexpr const char* Terminated = "Simulation has been terminated.";

TEST_F(ImplicitPlane, DryPlaneWithoutInflowStaysDryAndFindsNoRoot) {
  // DX = 0 would make every evaluation of the objective divide by zero (code 1023): a call
  // without any code proves that no root finding took place.
  SheetPlane(10);
  sim_->DX = 0.0;
  sim_->Implicit(10);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(sim_->H2[k], 0.0) << k;
    EXPECT_EQ(sim_->VEL2[k], 0.0) << k;
    EXPECT_EQ(sim_->Chan.a2[k], 0.0) << k;
  }
  EXPECT_TRUE(sim_->Codes.empty());
  EXPECT_FALSE(sim_->StopFlag);
  EXPECT_EQ(sim_->CurNode, 9);
  EXPECT_EQ(sim_->ObjectiveEvaluations, 0);
}

TEST_F(ImplicitPlane, ADepthBelowZeroByRoundOffIsADrySectionAndAReallyNegativeOneAnError) {
  SheetPlane(3);
  TSectionValues v;
  ASSERT_TRUE(sim_->GuardedPerimeter(0, 2, -5e-324, v, {}));
  EXPECT_EQ(v.A, 0.0);
  EXPECT_EQ(v.K, 0.0);
  ASSERT_TRUE(sim_->GuardedPerimeter(1, 2, -6.9e-9, v, {}));
  EXPECT_EQ(v.A, 0.0);
  EXPECT_TRUE(sim_->Codes.empty());
  // 1 micrometre below zero is no round-off: the section's 1.5 power fails, as before.
  EXPECT_FALSE(sim_->GuardedPerimeter(0, 2, -1e-6, v, {}));
  EXPECT_EQ(sim_->Codes, std::vector<int>{1011});
}

TEST_F(ImplicitPlane, ANetLossLargerThanTheWaterOfTheTopNodeDriesItInTheRisingFront) {
  // An infiltration loss of 1e-5 m/s empties the 5e-5 m on node 2 in the first 5 s sub-step;
  // the second one (0.5 + 0.01 s) would take 5.1e-6 m more: the node dries instead of
  // holding -5.1e-6 m.
  SheetPlane(3);
  sim_->DT = 5.5;
  sim_->DX = 50.0;
  sim_->H1[2] = 5e-5;
  sim_->Plane1.QL2[2] = sim_->Plane1.QL2[3] = -1e-5;  // the top node is dry: no loss
  sim_->Implicit(3);
  EXPECT_TRUE(sim_->Codes.empty());
  EXPECT_EQ(sim_->H2[2], 0.0);
  EXPECT_EQ(sim_->VEL2[2], 0.0);
}

struct LateralCase {
  double input;       // [m/s] lateral inflow at both nodes
  const char* start;  // initial value of the root finder
};

class LateralVolume : public FlowTest, public ::testing::WithParamInterface<LateralCase> {};

TEST_P(LateralVolume, OfExactly1e8CountsAsNone) {
  // With no lateral volume the interval starts the root finder from the mean of the old depth
  // below (4 mm) and the new depth above (2 mm), else from the new depth above. DX = 0 makes
  // the first evaluation of the objective fail, and its trace shows that initial value.
  // DT = 1 s and 1e-8 m/s at both nodes: (1e-8 + 1e-8) * 0.5 * 1 = 1e-8 exactly.
  SheetPlane(2);
  sim_->DX = 0.0;
  sim_->DT = 1.0;
  sim_->H2[1] = 0.002;
  sim_->H1[2] = 0.004;
  sim_->Plane1.QL2[1] = sim_->Plane1.QL2[2] = GetParam().input;
  sim_->Implicit(2);
  EXPECT_EQ(sim_->Codes, std::vector<int>({1023}));
  const std::vector<std::string> lines = NewLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(
      lines[0].rfind(std::string("ERROR in \"ImplicitOverlandFlow(") + GetParam().start + ",", 0),
      0u)
      << lines[0];
}

INSTANTIATE_TEST_SUITE_P(ImplicitPlane, LateralVolume,
                         ::testing::Values(LateralCase{1e-8, "0.003"},
                                           LateralCase{1.0000001e-8, "0.002"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct FrontCase {
  double dx;      // [m] node spacing
  double depth2;  // [m] depth of node 2 after the step
  double front;   // [m] distance travelled by the front
};

class RisingFront : public FlowTest, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(RisingFront, FillsNode2InFiveSecondSubSteps) {
  // Dry sheet, rain excess i = 1e-5 m/s, Alpha = 2, m = 1.5, DT = 23 s: sub-steps of 5, 5, 5,
  // 5 and 3 + 0.01 s. Before each sub-step the front moves by tau * c, c = Alpha * 1.5 *
  // sqrt(h) with h = 0, 5e-5, 1e-4, 1.5e-4, 2e-4:
  //   5 * 3 * (0 + 0.00707107 + 0.01 + 0.01224745) + 3.01 * 3 * 0.01414214 = 0.5674813 m.
  // With DX = 50 m the front stays above node 2 and node 2 gains i * 23.01 = 2.301e-4 m; with
  // DX = 0.1 m the front passes node 2 in the second sub-step (5 * 3 * 0.00707107 = 0.106 m)
  // and node 2 keeps the 5e-5 m of the first.
  SheetPlane(3);
  sim_->DX = GetParam().dx;
  sim_->DT = 23.0;
  for (int i = 1; i <= 3; ++i) sim_->Plane1.QL2[i] = 1e-5;
  sim_->FrontMain = 40.0;  // from an earlier element: reset, because the outlet is dry
  sim_->Implicit(3);
  EXPECT_NEAR(sim_->H2[2], GetParam().depth2, 1e-15);
  EXPECT_NEAR(sim_->FrontMain, GetParam().front, 1e-7);
  EXPECT_NEAR(sim_->VEL2[2], 2.0 * std::sqrt(GetParam().depth2), 1e-12);  // Alpha h^0.5
  EXPECT_GT(sim_->H2[3], 0.0);
  EXPECT_TRUE(sim_->Codes.empty());
}

INSTANTIATE_TEST_SUITE_P(ImplicitPlane, RisingFront,
                         ::testing::Values(FrontCase{50.0, 2.301e-4, 0.5674813},
                                           FrontCase{0.1, 5e-5, 0.1060660}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ImplicitPlane, Code3WithoutLateralInflowLeavesTheNodeDry) {
  // Infiltration of 1e-4 m/s over 60 s drains more than the 1 mm on the sheet: the residual
  // is positive at depth 0 (about 0.104 m^2) and rising, so every Newton value is negative
  // and the sixth (about -0.01 m) ends with code 3 and the log notice.
  SheetPlane(2);
  sim_->H1[1] = sim_->H2[1] = 0.001;
  sim_->H1[2] = sim_->H2[2] = 0.001;
  sim_->Plane1.QL2[1] = sim_->Plane1.QL2[2] = -1e-4;
  sim_->VEL2[2] = 9.0;
  sim_->Implicit(2);
  EXPECT_EQ(sim_->H2[2], 0.0);
  EXPECT_EQ(sim_->Chan.a2[2], 0.0);
  EXPECT_EQ(sim_->VEL2[2], 0.0);
  EXPECT_TRUE(sim_->Codes.empty());
  EXPECT_EQ(
      NewLogLines(),
      std::vector<std::string>(
          {"", " Iter limit for negative X in subroutine ITER reached, call for assistance"}));
}

TEST_F(ImplicitPlane, SixTrialDepthsAbove3mEndTheStepWithoutStoppingTheRun) {
  // 1 m/s of lateral inflow for 60 s on a 10 km spacing asks for a depth of about 95 m.
  SheetPlane(3);
  sim_->DX = 1e4;
  sim_->H1[1] = sim_->H2[1] = 0.01;
  for (int i = 1; i <= 3; ++i) sim_->Plane1.QL2[i] = 1.0;
  sim_->H2[2] = 0.111;
  sim_->H2[3] = 0.123;
  sim_->Implicit(3);
  EXPECT_EQ(sim_->Codes, std::vector<int>({4012}));
  EXPECT_EQ(sim_->Messages[0], orvante2007messages::generalerrormessage);
  EXPECT_FALSE(sim_->StopFlag);
  EXPECT_EQ(NewLogLines(),
            std::vector<std::string>({"ERROR: Area or depth on element 7 at X(2) is calculated "
                                      "to exceed maximum allowed"}));
  EXPECT_EQ(sim_->H2[2], 0.111);  // the call ended before the node was stored
  EXPECT_EQ(sim_->H2[3], 0.123);
}

TEST_F(ImplicitPlane, ADerivativeBelowTheToleranceIsAnInvalidCodeThatStopsTheRun) {
  // Node 1 wet and rising, node 2 dry, no lateral inflow, node 2 a sheet only 1e-10 m wide:
  // the derivative w2 + c theta 1.5 w2 h^0.5 is about 3.9e-10 < 1e-8 in the first iteration.
  sim_->NodeProfile.InterrillWidth[1] = 10.0;
  sim_->NodeProfile.InterrillWidth[2] = 1e-10;
  sim_->H1[1] = 0.01;
  sim_->H2[1] = 0.02;
  sim_->Implicit(2);
  EXPECT_EQ(sim_->Codes, std::vector<int>({4013}));
  EXPECT_TRUE(sim_->StopFlag);
  EXPECT_EQ(NewLogLines(), std::vector<std::string>(
                               {"ERROR: In 'Iteration' procedure, error code IER=3 is too large",
                                orvante2007messages::applicationterminated}));
}

TEST_F(ImplicitPlane, AZeroDerivativeAtTheInitialValueIsAnErrorOfIterate) {
  // Interrill strip with a negative flux factor (-1) and m = 2, theta = 0.5, Alpha = 2,
  // DT = dx = 10: c = 2 * 10 / 10 * -1 * 2 = -4, and at X0 = 0.25 the derivative is
  // 1 + c theta * 2 X0 = 1 - 1 = 0 exactly, while F = 0.25 + 0.25 - 1e-3 * 10 = 0.49. The first
  // Newton step divides by zero; the error reaches the handler around Iterate (code 1016).
  sim_->InterrillPass = 1;
  sim_->InterrillAlphaRatio = -1.0;
  sim_->InterrillSpacing = 10.0;
  sim_->MExp = 2.0;
  sim_->CurrentElement.LengthWeight = 0.5;
  sim_->DT = 10.0;
  sim_->InterrillH2[1] = 0.25;
  sim_->InterrillInput[2] = 1e-3;
  sim_->Implicit(2);
  EXPECT_EQ(sim_->Codes, std::vector<int>({1016}));
  EXPECT_TRUE(sim_->StopFlag);
  EXPECT_EQ(
      NewLogLines(),
      std::vector<std::string>(
          {"ERROR in \"Iterate(-overflow,0.49,0,impocf:TFct,0.25,0.00001,100,2,3)\" procedure",
           "Floating point division by zero", Terminated}));
}

TEST_F(ImplicitPlane, AFailingSectionInTheObjectiveIsTracedAsPerimeter) {
  // Node 2 is a rill without bottom, dry at the old level: its section at depth 0 has a zero
  // wetted perimeter and the hydraulic radius 0 / 0 is an invalid operation.
  SheetPlane(2);
  sim_->NodeProfile.RillDepthNode[2] = 0.1;
  sim_->CurrentElement.RillSideSlope = 1.0;
  sim_->H1[1] = sim_->H2[1] = 0.01;
  sim_->Plane1.QL2[1] = sim_->Plane1.QL2[2] = 1e-5;
  sim_->Implicit(2);
  EXPECT_EQ(sim_->Codes, std::vector<int>({1011}));
  EXPECT_TRUE(sim_->StopFlag);
  EXPECT_EQ(NewLogLines(), std::vector<std::string>(
                               {"ERROR in \"Perimeter(0,72,1.5,0,0,0,invalid,invalid,0\" procedure",
                                "Invalid floating point operation", Terminated}));
}

TEST_F(ImplicitPlane, TheInterrillStripReachesItsSteadyStateOnItsOwnArrays) {
  // Strip of 8 nodes 2 m apart (14 m), flux factor 0.5, rain excess 2e-5 m/s. At steady state
  // the scheme's flux differences equal the lateral inflow exactly, so the last node carries
  // 0.5 * Alpha * h^1.5 = 2e-5 * 14 m^2/s: h = (2.8e-4 / 1)^(2/3) = 4.2799e-3 m.
  sim_->InterrillPass = 1;
  sim_->InterrillSpacing = 2.0;
  sim_->InterrillAlphaRatio = 0.5;
  sim_->DT = 30.0;
  for (int i = 1; i <= 8; ++i) sim_->InterrillInput[i] = 2e-5;
  for (int step = 0; step < 200; ++step) {
    sim_->Implicit(8);
    for (int i = 1; i <= 8; ++i) sim_->InterrillH1[i] = sim_->InterrillH2[i];
  }
  const double expected = std::pow(2e-5 * 14.0 / (0.5 * 2.0), 2.0 / 3.0);
  EXPECT_NEAR(sim_->InterrillH2[8], expected, 1e-6 * expected);
  EXPECT_NEAR(sim_->IVEL[8], 0.5 * 2.0 * std::sqrt(sim_->InterrillH2[8]), 1e-12);
  EXPECT_GT(sim_->FrontInterrill, sim_->InterrillSpacing);
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(sim_->H2[i], 0.0) << i;  // the main path is not touched
  }
  EXPECT_TRUE(sim_->Codes.empty());
}

}  // namespace
}  // namespace orvante::testing
