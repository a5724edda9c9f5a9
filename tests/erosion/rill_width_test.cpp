// Rill width adjustment of one node: erosion, widening at the non-erodible layer, deposition,
// exact fill, excess fill, and excess fill in a run that keeps filled rills.
#include "erosion/rill_width.h"

#include <gtest/gtest.h>

#include "support/recording_simulation.h"

namespace orvante {
namespace {

using testing_support::TSimulationFixture;

// Plane 2 m wide with 4 rills (spacing 0.5 m), side slope 1, non-erodible layer at 0.1 m.
class RillWidthTest : public ::testing::Test, public TSimulationFixture {
 protected:
  RillWidthTest() {
    TElement& e = Sim->CurrentElement;
    e.Width = 2.0;
    e.RillCount = 4.0;
    e.RillSideSlope = 1.0;
    e.NonErodibleDepth = 0.1;
  }
  void Adjust(double b, double d, double s) {
    Sim->NodeProfile.RillBottomWidth[3] = b;
    Sim->NodeProfile.RillDepthNode[3] = d;
    smda_[3] = s;
    Sim->RillWidth(3, smda_);
  }
  TNodeArray<double> smda_;
};

TEST_F(RillWidthTest, NewSectionInterrillWidthAndRillFraction) {
  const struct {
    const char* name;
    double b, d, s;             // [m], [m], [m^2]
    double newB, newD, iw, rf;  // [m], [m], [m], [-]
  } cases[] = {
      // 0.002 / (2 x 0.05 + 0.1) = 0.01 deeper, 0.02 wider.
      {"erosion", 0.1, 0.05, 0.002, 0.12, 0.06, 0.38, 0.06},
      // At the layer: only wider, by 0.002 / (2 x 0.1).
      {"widening at the layer", 0.1, 0.1, 0.002, 0.11, 0.1, 0.39, 0.055},
      {"no change", 0.1, 0.05, 0.0, 0.1, 0.05, 0.4, 0.05},
      // -0.002 / 0.1 = 0.02 shallower; the bottom widens by 2 x 1 x 0.02.
      {"deposition", 0.1, 0.05, -0.002, 0.14, 0.03, 0.36, 0.07},
      // Deposition of b x d fills to depth 0; the bottom (1 m) is then wider than the rill
      // spacing and the interrill width negative.
      {"exact fill", 0.5, 0.25, -0.125, 1.0, 0.0, -0.5, 0.5},
      // A rill without bottom cannot be filled, one without depth at the layer not widened:
      // the section stays as it is.
      {"deposition without bottom", 0.0, 0.05, -0.002, 0.0, 0.05, 0.5, 0.0},
      {"widening without depth", 0.1, 0.0, 0.002, 0.1, 0.0, 0.4, 0.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.d == 0.0) Sim->CurrentElement.NonErodibleDepth = 0.0;
    Adjust(c.b, c.d, c.s);
    const TNodeProfile& p = Sim->NodeProfile;
    EXPECT_NEAR(p.RillBottomWidth[3], c.newB, 1e-15);
    EXPECT_NEAR(p.RillDepthNode[3], c.newD, 1e-15);
    EXPECT_NEAR(p.InterrillWidth[3], c.iw, 1e-15);
    EXPECT_NEAR(p.RillFraction[3], c.rf, 1e-15);
    Sim->CurrentElement.NonErodibleDepth = 0.1;
  }
  EXPECT_TRUE(Sim->Codes.empty());
  EXPECT_FALSE(Sim->StopFlag);
}

TEST_F(RillWidthTest, ExcessFillStopsTheRun) {
  Sim->NodeProfile.InterrillWidth[3] = 0.45;
  Sim->NodeProfile.RillFraction[3] = 0.1;
  Adjust(0.5, 0.25, -0.13);  // 0.26 m of fill in a rill 0.25 m deep
  EXPECT_NEAR(Sim->NodeProfile.RillDepthNode[3], -0.01, 1e-15);  // stays stored
  EXPECT_EQ(Sim->NodeProfile.InterrillWidth[3], 0.45);
  EXPECT_EQ(Sim->NodeProfile.RillFraction[3], 0.1);
  EXPECT_TRUE(Sim->StopFlag);
  EXPECT_EQ(Sim->Codes, std::vector<int>{4017});
  EXPECT_EQ(Sim->Messages[0], "Error in OrvANTE. \nSee 'Orvante.log' for diagnostics");
  const std::vector<std::string> expected = {
      "ERROR: Excess rill fill in 'RillWidth' procedure. Check erosion parameters",
      "Application terminated\n----------------------"};
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(RillWidthTest, AKeptFilledRillIsLevelledToItsTopWidthWithOneWarningPerElement) {
  Sim->Model.KeepFilledRills = true;
  Sim->StepIndex = 5;
  Sim->StepTime[5] = 750.0;   // [s] 12.5 min
  Adjust(0.1, 0.05, -0.013);  // 0.13 m of fill in a rill 0.05 m deep
  const TNodeProfile& p = Sim->NodeProfile;
  EXPECT_EQ(p.RillDepthNode[3], 0.0);
  EXPECT_NEAR(p.RillBottomWidth[3], 0.2, 1e-15);  // 0.1 + 2 x 1 x 0.05: the former top width
  EXPECT_NEAR(p.InterrillWidth[3], 0.3, 1e-15);   // 2 / 4 - 0.2
  EXPECT_NEAR(p.RillFraction[3], 0.1, 1e-15);     // 0.2 / 2
  EXPECT_FALSE(Sim->StopFlag);
  // More deposit on the filled rill keeps it filled; the element's warning is not repeated.
  Adjust(0.2, 0.0, -0.002);
  EXPECT_EQ(p.RillDepthNode[3], 0.0);
  EXPECT_NEAR(p.RillBottomWidth[3], 0.2, 1e-15);
  EXPECT_EQ(Sim->Codes, std::vector<int>{9005});
  const std::vector<std::string> expected = {
      "WARNING: Element 7: deposition filled the rill at node 3 at 12.50 min; the rill stays "
      "filled (depth 0) and the run goes on"};
  EXPECT_EQ(LogLines(), expected);
}

}  // namespace
}  // namespace orvante
