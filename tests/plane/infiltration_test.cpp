// The infiltrability laws and the plane infiltration step, on nodes prepared by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "plane/infiltration_laws.h"
#include "support/recording_simulation.h"

namespace orvante {
namespace {

using testing_support::TSimulationFixture;

TEST(InfiltrationLaws, ParlangeSmithRate) {
  const struct {
    double F, r, B, Ks, rate;  // [mm], [mm/min], [mm], [mm/min], [mm/min]
  } cases[] = {
      {5.0, 0.5, 10.0, 1.0, 0.5},                  // supply below the conductivity: all of it
      {5.0, 1.0, 10.0, 1.0, 1.0},                  // supply equal to the conductivity
      {0.0, 2.0, 10.0, 1.0, 2.002},                // nothing infiltrated yet: the cap 1.001 r
      {5.0, 2.0, 10.0, 1.0, 2.002},                // e^0.5 / (e^0.5 - 1) = 2.5415 above the cap
      {10.0, 2.0, 10.0, 1.0, 1.5819767068693265},  // x = 1: e / (e - 1)
      {800.0, 2.0, 10.0, 1.0, 1.0},                // F / B = 80: exactly Ks
      {900.0, 2.0, 10.0, 1.0, 1.0},                // F / B = 90
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "F " << c.F << " r " << c.r);
    EXPECT_NEAR(ParlangeSmithRate(c.F, c.r, c.B, c.Ks), c.rate, 1e-13);
  }
}

TEST(InfiltrationLaws, MorelSeytouxRate) {
  // Before ponding (t = 1 < tp = 2): all supply infiltrates, Fp grows by r dt = 2 x 0.5.
  double f = 0.0;
  double Fp = 1.0;
  MorelSeytouxRate(f, Fp, 2.0, 1.0, 10.0, 0.5, 1.0, 2.0);
  EXPECT_EQ(f, 2.0);
  EXPECT_EQ(Fp, 2.0);
  // After ponding, Fp = 1, B = 10, r = 2, Ks = 1: t0 = 11^2 / (2 x 10 x 1^2) = 6.05 min;
  // t - tp = 1 min: f = 1 + 0.5 sqrt(24.2) / sqrt(7.05) = 1.9263671; Fp unchanged.
  f = 0.0;
  Fp = 1.0;
  MorelSeytouxRate(f, Fp, 2.0, 1.0, 10.0, 0.5, 3.0, 2.0);
  EXPECT_NEAR(f, 1.9263671131731708, 1e-13);
  EXPECT_EQ(Fp, 1.0);
  // Ponding time (B / r) ln(r / (r - Ks)) = 12.5 ln(4/3) for B = 25, r = 2, Ks = 0.5.
  EXPECT_NEAR(MorelSeytouxPondingTime(25.0, 2.0, 0.5), 3.5960259056472608, 1e-13);
}

TEST(InfiltrationLaws, ConductivityTimeFactorAndFloor) {
  EXPECT_NEAR(EffectiveConductivityAt(1.0, 0.5, 0.1, 10.0), 1.1839397205857212, 1e-14);
  EXPECT_EQ(EffectiveConductivityAt(1.0, -2.0, 0.0, 0.0), 0.01);  // (1 - 2) x 1 < 0.01
  EXPECT_EQ(EffectiveConductivityAt(0.005, 0.0, 0.0, 0.0), 0.01);
  EXPECT_EQ(EffectiveConductivityAt(0.01, 0.0, 0.0, 0.0), 0.01);
}

// Soil: Ks 0.5 mm/min, G 100 mm, moisture 0.2 of 0.45, layer 0.1 m: deficit W = 25 mm,
// releasable water Wt = 42 mm, capillary storage B = 25 mm. Steps of 1 min.
class PlaneInfiltrationTest : public ::testing::Test, public TSimulationFixture {
 protected:
  PlaneInfiltrationTest() {
    TElement& e = Sim->CurrentElement;
    e.SatConductivityPerMinute = 0.5;
    e.CapillaryDrive = 100.0;
    e.InitialMoisture = 0.2;
    e.MaxMoisture = 0.45;
    e.NonErodibleDepth = 0.1;
    e.InfiltrationParam1 = 1.0;
    Sim->DT = 60.0;
    Step(2);
  }
  // Step k ends at 60 k s; step 2 (the first of the plane) initialises the state.
  void Step(int k) {
    Sim->StepIndex = k;
    Sim->StepTime[k] = 60.0 * (k - 1);
  }
  static double PerMinute(double mmPerMin) { return mmPerMin / 60000.0; }  // to m/s
  TInfiltrationState& Soil() { return Sim->Infiltration; }
};

TEST_F(PlaneInfiltrationTest, NoRainNoWater) {
  Sim->Plane1.QL2.Fill(1.0);
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 3, 2, 0.0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Sim->Plane1.QL2[i], 0.0);
    EXPECT_EQ(Soil().SurfaceState[2][i], -1.0);
    EXPECT_EQ(Soil().SoilMoisture[2][i], 0.2);
    EXPECT_EQ(Soil().CapillaryStorage[2][i], 25.0);
  }
  EXPECT_EQ(Sim->Plane1.QL2[4], 1.0);  // beyond Nodes: untouched
}

// Rain of 0.3 mm/min below Ks: all of it infiltrates and the standing water of each node
// (the mean of the depths around it: 2, 3 and 2 mm) is lost within the step.
TEST_F(PlaneInfiltrationTest, RainBelowConductivityLosesTheStandingWater) {
  Sim->H1[1] = 0.002;
  Sim->H1[2] = 0.004;
  Sim->H1[3] = 0.0;
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 3, 2, PerMinute(0.3));
  EXPECT_NEAR(Sim->Plane1.QL2[1], PerMinute(-2.0), 1e-18);
  EXPECT_NEAR(Sim->Plane1.QL2[2], PerMinute(-3.0), 1e-18);
  EXPECT_NEAR(Sim->Plane1.QL2[3], PerMinute(-2.0), 1e-18);
}

// Redistribution in a later step with F = 10 mm on three nodes and the running deficit:
// node 1: theta = 0.2 + (10/25) 0.25 = 0.3, W = 15; node 2: 0.2 + (10/15) 0.25 = 0.366667,
// W = 5; node 3: F >= W, theta = 0.99 x 0.45 - 0.5 / 42 = 0.433595, F = 9.5.
TEST_F(PlaneInfiltrationTest, RedistributionWithTheRunningDeficit) {
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 3, 2, 0.0);  // first step: initialise
  Step(3);
  for (int i = 1; i <= 3; ++i) Soil().CumulativeInfiltration[2][i] = 10.0;
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 3, 2, PerMinute(0.3));
  const double theta[] = {0.30000000000000004, 0.3666666666666667, 0.4335952380952381};
  const double F[] = {10.0, 10.0, 9.5};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(Soil().SoilMoisture[2][i], theta[i - 1], 1e-15);
    EXPECT_EQ(Soil().CumulativeInfiltration[2][i], F[i - 1]);
    EXPECT_NEAR(Soil().CapillaryStorage[2][i], (0.45 - theta[i - 1]) * 100.0, 1e-12);
    EXPECT_EQ(Soil().SurfaceState[2][i], -1.0);
  }
}

// Moisture 0.05 of 0.1 (Wt = 7 mm, W = 5 mm), Ks = 1 mm/min, F = 10 mm: 0.099 - 1/7 < 0.03.
TEST_F(PlaneInfiltrationTest, MoistureFloor) {
  TElement& e = Sim->CurrentElement;
  e.InitialMoisture = 0.05;
  e.MaxMoisture = 0.1;
  e.SatConductivityPerMinute = 1.0;
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 1, 2, 0.0);
  Step(3);
  Soil().CumulativeInfiltration[2][1] = 10.0;
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 1, 2, 0.0);
  EXPECT_EQ(Soil().SoilMoisture[2][1], 0.03);
  EXPECT_EQ(Soil().CumulativeInfiltration[2][1], 9.0);
}

// Rain of 2 mm/min on dry soil: Parlange-Smith gives the cap 1.001 x 2, so the first excess
// step infiltrates all the rain and a little more: net input -0.002 mm/min.
TEST_F(PlaneInfiltrationTest, FirstExcessStep) {
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 2, 2, PerMinute(2.0));
  EXPECT_NEAR(Sim->Plane1.QL2[1], PerMinute(-0.002), 1e-18);
  EXPECT_EQ(Soil().SurfaceState[2][1], 1.0);
  EXPECT_NEAR(Soil().CumulativeInfiltration[2][1], 2.002, 1e-13);
  EXPECT_NEAR(Soil().InfiltrationRate[2][1], 2.002, 1e-13);
}

// F / B = 2000 / 25 = 80: the rate is Ks = 0.5 mm/min. Node 2 also has 3 mm of standing water,
// which raises the supply but not the net input: both give 2 - 0.5 mm/min.
TEST_F(PlaneInfiltrationTest, ParlangeSmithAtEightyStorages) {
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 2, 2, 0.0);
  Step(3);
  for (int i = 1; i <= 2; ++i) {
    Soil().CumulativeInfiltration[2][i] = 2000.0;
    Soil().SurfaceState[2][i] = 2.0;
  }
  Sim->H1[2] = 0.006;  // node 2 holds (0 + 6) / 2 = 3 mm
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 2, 2, PerMinute(2.0));
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(Sim->Plane1.QL2[i], PerMinute(1.5), 1e-18);
    EXPECT_EQ(Soil().InfiltrationRate[2][i], 0.5);
    EXPECT_EQ(Soil().SurfaceState[2][i], 2.0);
    EXPECT_EQ(Soil().CumulativeInfiltration[2][i], 2000.5);
  }
}

// Morel-Seytoux, rain 2 mm/min, B = 25 mm, Kt = 0.5: ponding at 12.5 ln(4/3) = 3.596 min,
// after the first step (t = 1 min): all supply infiltrates and Fp grows by 2 mm.
TEST_F(PlaneInfiltrationTest, MorelSeytouxBeforePonding) {
  Sim->Catchment.TCatchmentRec.InfiltrationModel = 1;
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 1, 2, PerMinute(2.0));
  EXPECT_EQ(Sim->Plane1.QL2[1], 0.0);
  EXPECT_EQ(Soil().SurfaceState[2][1], 1.0);
  EXPECT_EQ(Soil().PondingInfiltration[2][1], 2.0);
}

// Both calls of the first step initialise: the interrill call resets the rill nodes.
TEST_F(PlaneInfiltrationTest, BothCallsOfTheFirstStepInitialise) {
  Sim->PlaneInfiltration(Sim->Plane1.QL2, 2, 2, PerMinute(2.0));
  EXPECT_NEAR(Soil().CumulativeInfiltration[2][1], 2.002, 1e-13);
  Sim->PlaneInfiltration(Sim->InterrillNetInput, 2, 1, PerMinute(2.0));
  EXPECT_EQ(Soil().CumulativeInfiltration[2][1], 0.0);
  EXPECT_EQ(Soil().SurfaceState[2][1], 0.0);
  EXPECT_NEAR(Soil().CumulativeInfiltration[1][1], 2.002, 1e-13);
}

// Time factor 1 + a e^(-b t), b = 0.1 per min: the first step (t = 1 min) starts B at
// (1 + a e^-0.1) x 25 mm when a < 0 (a = -0.5: 13.6895323 mm), at 25 mm otherwise; a node far
// past ponding (F / B >= 80) infiltrates at the conductivity of its step's end, at t = 2 min
// Kt = 0.5 (1 + a e^-0.2): 0.2953173 mm/min for a = -0.5, 0.7046827 mm/min for a = +0.5.
TEST_F(PlaneInfiltrationTest, ConductivityTimeFactor) {
  TElement& e = Sim->CurrentElement;
  e.InfiltrationParam2 = 0.1;
  for (const double a : {-0.5, 0.5}) {
    SCOPED_TRACE(a);
    e.InfiltrationParam3 = a;
    Step(2);
    Sim->PlaneInfiltration(Sim->Plane1.QL2, 1, 2, PerMinute(2.0));
    EXPECT_NEAR(Soil().CapillaryStorage[2][5], a < 0.0 ? 13.689532274550507 : 25.0, 1e-12);
    Step(3);
    Soil().CumulativeInfiltration[2][1] = 2000.0;
    Soil().SurfaceState[2][1] = 2.0;
    Sim->PlaneInfiltration(Sim->Plane1.QL2, 1, 2, PerMinute(2.0));
    EXPECT_NEAR(Soil().InfiltrationRate[2][1], 0.5 * (1.0 + a * std::exp(-0.2)), 1e-15);
  }
}

}  // namespace
}  // namespace orvante
