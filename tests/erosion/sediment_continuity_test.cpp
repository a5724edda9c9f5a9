// The sediment continuity of one step on a two-node sheet-flow path, against a node computed
// by hand: the new concentration of node 2, its net exchange, its bed change, and the cap at
// 0.3 m^3/m^3 with the sediment it removes booked on the element.
#include <gtest/gtest.h>

#include "support/recording_simulation.h"

namespace orvante {
namespace {

using testing_support::TSimulationFixture;

// Sheet flow (kind 0) on two nodes 1 m apart, a 10 s step, time weight 0.7, porosity 0.4,
// settling velocity 0.002 m/s, no cohesion (beta = exp(0) = 1), no rain (no splash), unit
// flow width. Node 1 (the top) carries concentration 0.05 at area 0.01 m^2/m and 0.2 m/s at
// both time levels; node 2 goes from area 0.01 at 0.2 m/s to 0.012 at 0.25 m/s with old
// concentration 0.04, old transport capacity 0.1 and stream power 2.
class SedimentContinuity : public ::testing::Test, public TSimulationFixture {
 protected:
  SedimentContinuity() {
    TSimulationOrvante2007& s = *Sim;
    TElement& e = s.CurrentElement;
    e.LengthWeight = 0.7;
    e.Porosity = 0.4;
    e.RockCover = 0.0;
    e.NonErodibleDepth = 1.0;
    e.D50 = 50.0;
    e.SpecificGravity = 2.65;
    e.RillSlope = 0.05;
    e.RillCount = 1.0;
    // The hand computations below take the old-level deficit; the last test the new one.
    s.Model.SedimentExchange = TSedimentExchange::Original;
    s.DT = 10.0;
    s.VSET = 0.002;
    s.COHEFF = 0.0;
    s.StepIndex = 2;
    s.StepTime[2] = 10.0;
    for (int j = 1; j <= 2; ++j) {
      s.FlowWidth[j] = 1.0;
      s.VEL1[j] = 0.2;
      s.Erosn.EOLD[j][1] = 1e-6;
    }
    s.VEL2[1] = 0.2;
    s.VEL2[2] = 0.25;
    s.Erosn.CT[1] = 0.05;
    s.Erosn.COLD[1][1] = 0.05;
    s.Erosn.COLD[2][1] = 0.04;
    s.Erosn.CMXOLD[2][1] = 0.1;
    s.Erosn.spow[2] = 2.0;
    ah_[1] = 0.01;
    ah_[2] = 0.012;
    a1_[1] = a1_[2] = 0.01;
  }
  void Compute() {
    double lateralConcentration = 0.0;
    Sim->SedimentComputation(ah_, a1_, 0.0, 0.0, 1.0, lateralConcentration, 2, 0);
    ASSERT_FALSE(Sim->StopFlag);
  }
  TNodeArray<double> ah_, a1_;
};

// By hand (python3, double precision):
//   capacity  k = 0.2059 e^(-50/101.45) + 0.08411 = 0.209890; cmx = 0.3 (1 - e^(-2k))^1.5
//             = 0.0602143
//   near bed  u* = sqrt(0.012 9.81 0.05) = 0.0767203; Z = 0.002 / (0.41 u* (1 + (0.002/u*)^2))
//             = 0.0635391; F = 9^Z sin(pi Z) / (pi Z) = 1.142204
//   exchange  excess = cmx - F 0.04 = 0.0145261; cgW = 1 0.002 1 = 0.002; e = 2.90523e-5
//   R1 = 0.3 1e-6 + 0.7 e = 2.06366e-5; R2 = 0.01 0.04 / 10 = 4e-5
//   R3 = 0.7 0.01 0.05 0.2 - 0.3 (0.01 0.04 0.2 - 0.01 0.05 0.2) = 7.6e-5
//   D = 1/10 + 0.7 0.25 = 0.275; C = (R1 + R2 + R3) / (D 0.012 + 0.7 cgW) = 1.366366e-4 / 0.0047
//             = 0.0290716
//   E = e - cgW C = -2.90910e-5; DZ = (0.3 1e-6 + 0.7 E) 10 / 0.6 = -3.34394e-4 m.
// Tolerance 1e-6 relative (the hand values carry six digits).
TEST_F(SedimentContinuity, ANodeComputedByHand) {
  Compute();
  const TErosionState& erosn = Sim->Erosn;
  EXPECT_NEAR(erosn.cmx[2], 0.0602143, 1e-7);
  EXPECT_NEAR(erosn.CT[2], 0.0290716, 1e-7);
  EXPECT_EQ(erosn.CT[1], 0.05);  // the top node keeps the caller's concentration
  EXPECT_NEAR(erosn.EOLD[2][1], -2.90910e-5, 1e-10);
  EXPECT_NEAR(erosn.DZ[2], -3.34394e-4, 1e-9);
  EXPECT_NEAR(erosn.DINET[2], 3.34394e-4, 1e-9);  // deposition raises the sheet's bed
  EXPECT_EQ(erosn.COLD[2][1], erosn.CT[2]);       // saved for the next step
  EXPECT_EQ(Sim->CurrentSummary.CapRemovedSediment, 0.0);
}

// A large exchange of the previous step (0.01) drives the node above the cap:
//   R1 = 0.3 0.01 + 0.7 e = 3.020337e-3; C = (R1 + R2 + R3) / 0.0047 = 0.667306 -> 0.3.
//   The cap removes (C - 0.3) 0.0047 10 1 = 0.0172634 m^3 per metre of width, 45.748 kg at
//   2650 kg/m^3; E = e - cgW 0.3 = -5.709477e-4.
TEST_F(SedimentContinuity, TheCapHoldsTheNodeAt03AndBooksWhatItRemoves) {
  Sim->Erosn.EOLD[2][1] = 0.01;
  Compute();
  EXPECT_EQ(Sim->Erosn.CT[2], 0.3);
  EXPECT_NEAR(Sim->Erosn.EOLD[2][1], -5.709477e-4, 1e-9);
  EXPECT_NEAR(Sim->CurrentSummary.CapRemovedSediment, 0.0172634 * 2650.0, 1e-3);
}

// With the capacity deficit at the new level the node solves
//   C (D 0.012 + 0.7 cgW) = R2 + R3 + 0.3 EOLD + 0.7 cgW (cmx - F C)
//   C = (1.163e-4 + 0.7 0.002 0.0602143) / (0.0047 + 0.7 0.002 1.142204) = 0.0318459,
// eroding (F C = 0.03637 < cmx); e = cgW (cmx - F C) = 4.76796e-5, E = e - cgW C = -1.60122e-5,
// DZ = (0.3 1e-6 + 0.7 E) 10 / 0.6 = -1.81809e-4 m. With the old exchange 0.01 the eroding
// branch gives F C = 0.58 > cmx, so the node only deposits: C = 3.1163e-3 / 0.0047 = 0.663 ->
// the cap.
TEST_F(SedimentContinuity, TheDeficitAtTheNewLevelSolvesTheNodeImplicitly) {
  Sim->Model.SedimentExchange = TSedimentExchange::Stable;
  Compute();
  EXPECT_NEAR(Sim->Erosn.CT[2], 0.0318459, 1e-7);
  EXPECT_NEAR(Sim->Erosn.EOLD[2][1], -1.60122e-5, 1e-10);
  EXPECT_NEAR(Sim->Erosn.DZ[2], -1.81809e-4, 1e-9);

  Sim->Erosn.EOLD[2][1] = 0.01;
  Sim->Erosn.COLD[2][1] = 0.04;
  Sim->Erosn.CT[1] = 0.05;
  Sim->Erosn.DINET[2] = 0.0;
  Compute();
  EXPECT_EQ(Sim->Erosn.CT[2], 0.3);
  EXPECT_NEAR(Sim->Erosn.EOLD[2][1], -0.002 * 0.3, 1e-15);  // deposition only
}

}  // namespace
}  // namespace orvante
