// Settling velocity, critical Shields parameter, transport capacity, detachment efficiency,
// the truncated median diameter and splash detachment, against hand-computed values.
#include "erosion/process_rates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/recording_simulation.h"

namespace orvante {
namespace {

using testing_support::TSimulationFixture;

// Quartz grains of 100 um (2.65 g/cm^3) in clear water at 20 deg C (0.99821962 g/cm^3),
// nu = 1e-6 m^2/s: Delta = 1.6547, D* = 2.5317154, w = 0.01 (sqrt(25 + 1.2 D*^2) - 5)^1.5
// / 0.01 cm/s = 0.60794920 cm/s. On a slope of 0.75, cos(arctan 0.75) = 0.8.
TEST(SettlingVelocity, StillWaterAndSlope) {
  EXPECT_NEAR(WaterDensity(20.0), 0.9982196224, 1e-12);
  const double still = SettlingVelocity(0.0, 2.65, 100.0, 1e-6, 0.0, 20.0);
  EXPECT_NEAR(still, 0.0060794919991725, 1e-13);
  EXPECT_NEAR(SettlingVelocity(0.0, 2.65, 100.0, 1e-6, 0.75, 20.0), 0.8 * still, 1e-13);
  EXPECT_NEAR(SettlingVelocity(0.0, 2.65, 100.0, 1e-6, 0.2, 20.0), still * std::cos(std::atan(0.2)),
              1e-15);
}

TEST(SettlingVelocity, MethodReadsTheAirTemperature) {
  TSimulationFixture f;
  EXPECT_EQ(f.Sim->SettlingVelocity(0.0, 2.65, 100.0, 1e-6, 0.0),
            SettlingVelocity(0.0, 2.65, 100.0, 1e-6, 0.0, 20.0));
}

// The diameter-free terms computed once give the bits of the whole formula evaluated for
// every diameter, over waters, sediments and slopes of every kind the model meets.
TEST(SettlingVelocity, TermsOnceGiveTheWholeFormulasBits) {
  const auto whole = [](double conc, double rhos, double diameter, double nu, double slope,
                        double T) {
    const double cosAlpha = std::cos(std::atan(slope));
    const double d = diameter * 0.0001;
    const double rhoF = (1.0 - conc) * WaterDensity(T) + rhos * conc;
    const double delta = (rhos - rhoF) / rhoF;
    const double nuCgs = 10000.0 * nu;
    const double dStar = d * std::pow(delta * 980.66 / (nuCgs * nuCgs), 1.0 / 3.0);
    return nuCgs * Power(std::sqrt(25.0 + 1.2 * dStar * dStar) - 5.0, 1.5) / d * cosAlpha / 100.0;
  };
  int compared = 0;
  for (const double conc : {0.0, 1e-4, 0.05, 0.3}) {
    for (const double rhos : {1.2, 2.65, 3.1}) {
      for (const double nu : {0.8e-6, 1.0038e-6, 1.5e-6}) {
        for (const double slope : {0.0, 0.02, 0.1, 0.75}) {
          const TSettlingVelocity settling(conc, rhos, nu, slope, 17.5);
          for (double diameter = 0.1; diameter < 2000.0; diameter *= 1.07) {
            ASSERT_EQ(settling.Velocity(diameter), whole(conc, rhos, diameter, nu, slope, 17.5))
                << conc << " " << rhos << " " << nu << " " << slope << " " << diameter;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

TEST(CriticalTractiveForce, Values) {
  // R = 0.63: the first tanh vanishes; 10^(0.209 tanh(2.285 log10(0.63/31.63)) - 0.461).
  EXPECT_NEAR(CriticalTractiveForce(0.63), 0.21388285675409416, 1e-14);
  // R = 31.63: the second tanh vanishes.
  EXPECT_NEAR(CriticalTractiveForce(31.63), 0.040210608602215085, 1e-14);
}

TEST(DetachmentEfficiency, BetaAndErrorFunction) {
  EXPECT_NEAR(ErosionCoefficientBeta(0.0, 2.0), 0.18268352405273466, 1e-15);  // e^-1.7
  EXPECT_EQ(ErosionCoefficientBeta(-1e-12, 2.0), 1.0);
  EXPECT_EQ(ErosionCoefficientBeta(0.5, 0.0), 1.0);
  EXPECT_EQ(ErrorFunction(0.0), 0.0);
  // 4 x^2 / pi = 1 at x = sqrt(pi) / 2: sqrt(1 - e^-1).
  EXPECT_NEAR(ErrorFunction(std::sqrt(std::numbers::pi) / 2.0), 0.7950600976206501, 1e-15);
}

// D50 100 um, DMax 2000 um, K 1.2: sigma = ln 20 / 1.2. Truncated at D50 the median is the
// untruncated quartile: F(z) = 0.25 at z = -sqrt(-ln(0.75) pi / 4) with this error function,
// 100 exp(sqrt2 sigma z) = 18.671 um; the linear interpolation on the grid is within 0.1 um.
TEST(TruncatedMedianDiameter, Values) {
  EXPECT_NEAR(TruncatedMedianDiameter(100.0, 2000.0, 100.0, 1.2), 18.671381093509968, 0.1);
  // No truncation to speak of: the median itself, within 0.1 %.
  EXPECT_NEAR(TruncatedMedianDiameter(100.0, 2000.0, 1e6, 1.2), 100.0, 0.1);
  // Truncated at the first grid point: R1 = 1 > 0.5, the grid diameter 0.1 um itself.
  EXPECT_NEAR(TruncatedMedianDiameter(100.0, 2000.0, 0.1, 1.2), 0.1, 1e-12);
}

// Coarse grains (D50 1000 um) under a film 10 um deep: the distribution has no share below the
// truncation in double precision (F(10 um) underflows to 0), and the median is the truncation
// itself instead of a division by zero; a truncation still resolved stays below it.
TEST(TruncatedMedianDiameter, ATruncationBeyondTheResolvedTailIsTheMedian) {
  EXPECT_EQ(TruncatedMedianDiameter(1000.0, 2000.0, 10.0, 1.2), 10.0);
  const double resolved = TruncatedMedianDiameter(1000.0, 2000.0, 40.0, 1.2);
  EXPECT_GT(resolved, 10.0);
  EXPECT_LE(resolved, 40.0);
}

// The tabulated median gives the bits of the whole procedure: the grid and its
// probabilities built on every call and searched point by point from the bottom.
TEST(TruncatedMedianDiameter, TableGivesTheWholeProceduresBits) {
  const auto whole = [](double d50, double dMax, double dTrunc, double k) {
    const auto probability = [](double z) {
      return z > 0.0 ? 0.5 + ErrorFunction(z) / 2.0 : 0.5 - ErrorFunction(-z) / 2.0;
    };
    const double sigma = (std::log(dMax) - std::log(d50)) / k;
    const double zT = (std::log(dTrunc) - std::log(d50)) / sigma / std::numbers::sqrt2;
    const double fT = probability(zT);
    const double step = (std::log(dMax) - std::log(0.1)) / 40;
    double g = std::log(0.1);
    double zPrevious = 0.0;
    double rPrevious = 0.0;
    for (int i = 0; i < 41; ++i) {
      if (i > 0) g = g + step;
      const double z = (g - std::log(d50)) / sigma / std::numbers::sqrt2;
      const double r = probability(z) / fT;
      if (r > 0.5) {
        if (i == 0) return std::exp(g);
        const double zStar = zPrevious + (z - zPrevious) / (r - rPrevious) * (0.5 - rPrevious);
        return std::exp(std::numbers::sqrt2 * sigma * zStar + std::log(d50));
      }
      zPrevious = z;
      rPrevious = r;
    }
    return dMax;
  };
  int compared = 0;
  for (const double d50 : {2.0, 17.0, 40.0, 100.0, 350.0}) {
    const TTruncatedMedianTable table(d50, 2000.0, 1.2);
    for (double dTrunc = 0.05; dTrunc < 5000.0; dTrunc *= 1.013) {
      ASSERT_EQ(table.Median(dTrunc), whole(d50, 2000.0, dTrunc, 1.2)) << d50 << " " << dTrunc;
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000);
}

TEST(TransportCapacityForms, StreamPowerAndEffectiveStreamPower) {
  EXPECT_EQ(StreamPowerCapacity(101.45, 0.0), 0.0);
  // k = 0.2059 e^-1 + 0.08411; 0.3 (1 - e^-10k)^1.5.
  EXPECT_NEAR(StreamPowerCapacity(101.45, 10.0), 0.21378299926465075, 1e-14);
  EXPECT_NEAR(StreamPowerCapacity(101.45, 1e6), 0.3, 1e-15);  // never above 0.3
  // Fifth power of (0.5^(1/7) - 1) < 0 keeps its sign.
  EXPECT_NEAR(EffectiveStreamPowerCapacity(1.5, 1.0, 100.0, 2.65, 10.0), -4.4029545352533145e-10,
              1e-22);
  EXPECT_EQ(EffectiveStreamPowerCapacity(1.0, 1.0, 100.0, 2.65, 10.0), 0.0);   // at critical
  EXPECT_EQ(EffectiveStreamPowerCapacity(1e12, 0.0, 100.0, 2.65, 1e-3), 0.3);  // the cap
}

// Sheet flow, D50 100 um, 2.65 g/cm^3, interrill slope 0.1, nu 1e-6 m^2/s.
class TransportCapacityTest : public ::testing::Test, public TSimulationFixture {
 protected:
  TransportCapacityTest() {
    TElement& e = Sim->CurrentElement;
    e.D50 = 100.0;
    e.SpecificGravity = 2.65;
    e.InterrillSlope = 0.1;
    Sim->WaterViscosity = 1e-6;
    Sim->Catchment.TCatchmentRec.ErosionOption = 1;
  }
};

// Node 1: q = 10 cm^2/s, FlowDepthCm 0.5 (h = 50): V = 0.2, u* = sqrt(4905), ReStar =
// 70.035705, thetaC = 0.0524947, tau = 1.65 thetaC 981 x 0.01 x 0.2, omegaC = (tau/2)^1.5 /
// 50^0.667 = 0.0018226; stream power 1000: ((1000 - omegaC)^(1/7) - 1)^5 x 15.6667e-4 / 2.65
// / 10 = 7.9754992e-4. Node 2 has no flow, node 3 a stream power below critical, node 4 the cap.
TEST_F(TransportCapacityTest, EffectiveStreamPowerForm) {
  TNodeProfile& p = Sim->NodeProfile;
  TNodeArray<double> spow;
  const double q[] = {10.0, 0.0, 10.0, 1e-3};
  const double hCm[] = {0.5, 0.5, 0.5, 0.5};
  const double power[] = {1000.0, 1000.0, 0.001, 1e12};
  const double capacity[] = {0.0007975499193748888, 0.0, 0.0, 0.3};
  for (int j = 1; j <= 4; ++j) {
    p.UnitDischargeCgs[j] = q[j - 1];
    p.FlowDepthCm[j] = hCm[j - 1];
    spow[j] = power[j - 1];
  }
  TNodeArray<double> cmx;
  cmx.Fill(-1.0);
  Sim->TransportCapacity(0, spow, 0.0, 1, 4, cmx);
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(cmx[j], capacity[j - 1], 1e-15) << j;
  EXPECT_EQ(cmx[5], -1.0);
  // Rills use the stream-power form whatever the option: zero stream power gives zero.
  spow[1] = 0.0;
  Sim->TransportCapacity(1, spow, 0.0, 1, 1, cmx);
  EXPECT_EQ(cmx[1], 0.0);
  EXPECT_TRUE(Sim->Codes.empty());
}

TEST_F(TransportCapacityTest, FailingCriticalTractiveForceStopsWithItsTrace) {
  Sim->CurrentElement.D50 = 0.0;  // grain Reynolds number 0: log10(0)
  Sim->NodeProfile.UnitDischargeCgs[1] = 10.0;
  Sim->NodeProfile.FlowDepthCm[1] = 0.5;
  TNodeArray<double> spow;
  spow[1] = 1000.0;
  TNodeArray<double> cmx;
  cmx.Fill(-1.0);
  Sim->TransportCapacity(0, spow, 0.0, 1, 2, cmx);
  EXPECT_EQ(Sim->Codes, std::vector<int>{1027});
  EXPECT_TRUE(Sim->StopFlag);
  EXPECT_EQ(cmx[1], -1.0);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ERROR in \"CriticalTractiveForce(0\" procedure");
  EXPECT_EQ(lines[2], "Simulation has been terminated.");
}

// Splash on two nodes in rain interval 1: 36 mm/h (I = 0.01 mm/s), leaf drip 1.5 of the
// interval's 6 mm (Id = 0.0025 mm/s), energies 20 (rain) and 10 (drip) J/m^2/mm,
// b = 2 per mm, 2.5 g/cm^3, erodibility 1 g/J (2 g/J effective), rill fraction 0.2.
class SplashTest : public ::testing::Test, public TSimulationFixture {
 protected:
  SplashTest() {
    TElement& e = Sim->CurrentElement;
    e.DetachmentExponent = 2.0;
    e.SpecificGravity = 2.5;
    e.Erodibility = 1.0;
    e.D50 = 101.45;
    e.InterrillSlope = 0.2;
    e.RillSlope = 0.1;
    e.Cohesion = 3.0;
    Sim->ERODEFF = 2.0;
    Sim->COHEFF = 1.0;
    Sim->VSET = 0.01;
    Sim->Event.PairCount = 3;
    const double times[] = {0.0, 600.0, 1200.0};
    for (int j = 1; j <= 3; ++j) Sim->Event.RainTime[1][j] = times[j - 1];
    Sim->IntervalTable[1].IntervalIntensity = 36.0;
    Sim->IntervalTable[1].IntervalRain = 6.0;
    Sim->IntervalTable[1].LeafDrip = 1.5;
    Sim->EnergyTable[1].ThroughfallEnergy = 20.0;
    Sim->EnergyTable[1].LeafDripEnergy = 10.0;
    Sim->StepIndex = 2;
    Sim->StepTime[2] = 60.0;
    TNodeProfile& p = Sim->NodeProfile;
    for (int j = 1; j <= 2; ++j) p.RillFraction[j] = 0.2;
    p.FlowDepthCm[1] = 0.1;  // 1 mm: e^-2
    p.RillFlowDepth[1] = 0.001;
  }
};

// Interrill splash (0.01 x 20 + 0.0025 x 10) x f x 0.8 x 2 g/m^2/s x 1e-6 / 2.5:
// node 1 (f = e^-2) 1.9488281e-8, node 2 (no water, f = 1) 1.44e-7 m^3/m^2/s.
TEST_F(SplashTest, SheetFlowSplash) {
  Sim->SplashDetachment(2, 0, 0.0);
  EXPECT_EQ(Sim->RainInterval, 1);
  EXPECT_NEAR(Sim->Erosn.SEDIN[1], 1.948828078607223e-08, 1e-20);
  EXPECT_NEAR(Sim->Erosn.SEDIN[2], 1.44e-07, 1e-20);
}

// Rill bottom splash with the base erodibility and the rill fraction twice:
// 0.225 x e^-2 x 0.2 x 1 x 0.2 / 2.5 x 1e-6 = 4.8720702e-10. The routed strip delivers
// its own sediment, so CINT stays as it was.
TEST_F(SplashTest, RillSplashWithRoutedStrip) {
  Sim->InterrillRouting = 1;
  Sim->CINT = -1.0;
  Sim->SplashDetachment(1, 1, 0.0);
  EXPECT_NEAR(Sim->Erosn.SEDIN[1], 4.872070196518058e-10, 1e-22);
  EXPECT_EQ(Sim->CINT, -1.0);
}

// Delivery to the rill, unit stream power 0.2 x (0.02 / 0.1) x 100 = 4: Cm = 0.3 (1 -
// e^-4k)^1.5 = 0.0974075; C0 = 1.9488281e-8 / 0.01; q' = 1e-5 sin(arctan 2); beta = e^-0.85;
// a = 0.01 beta; CINT = Ceq + (C0 - Ceq) e^(-2 (a + q') / q') = 0.09720408697.
TEST_F(SplashTest, DeliveryToTheRill) {
  Sim->NodeProfile.UnitDischargeCgs[1] = 0.02;  // FlowDepthCm 0.1 as prepared
  Sim->Plane1.QL2[1] = 1e-5;
  Sim->SplashDetachment(1, 1, 0.0);
  EXPECT_NEAR(Sim->CINT, 0.09720408697464648, 1e-12);
  // Without lateral inflow the splash-limited concentration C0 passes unchanged.
  Sim->Plane1.QL2[1] = 0.0;
  Sim->SplashDetachment(1, 1, 0.0);
  EXPECT_NEAR(Sim->CINT, 1.948828078607223e-06, 1e-18);
  EXPECT_TRUE(Sim->Codes.empty());
}

// Zero intensity: no splash anywhere; CINT is the transport-capacity term alone, a Cm / (a + q')
// with lateral inflow, 0 without it. A node without flow depth has zero stream power.
TEST_F(SplashTest, ZeroIntensity) {
  Sim->IntervalTable[1].IntervalIntensity = 0.0;
  Sim->NodeProfile.FlowDepthCm[2] = 0.1;
  Sim->NodeProfile.UnitDischargeCgs[2] = 0.02;
  Sim->Plane1.QL2[2] = 1e-5;
  Sim->SplashDetachment(2, 1, 0.0);
  EXPECT_EQ(Sim->Erosn.SEDIN[1], 0.0);
  EXPECT_EQ(Sim->Erosn.SEDIN[2], 0.0);
  EXPECT_NEAR(Sim->CINT, 0.09720408290495997, 1e-12);
  Sim->NodeProfile.FlowDepthCm[2] = 0.0;  // unit stream power 0: Cm = 0
  Sim->SplashDetachment(2, 1, 0.0);
  EXPECT_EQ(Sim->CINT, 0.0);
  EXPECT_TRUE(Sim->Codes.empty());
}

TEST_F(SplashTest, RainIntervalAdvancesOneIntervalPerCall) {
  Sim->SplashDetachment(1, 0, 0.0);
  EXPECT_EQ(Sim->RainInterval, 1);
  Sim->StepIndex = 5;
  Sim->StepTime[5] = 1300.0;  // beyond breakpoints 2 and 3
  Sim->SplashDetachment(1, 0, 0.0);
  EXPECT_EQ(Sim->RainInterval, 2);
  Sim->StepIndex = 6;
  Sim->StepTime[6] = 600.0;  // not beyond breakpoint 3
  Sim->SplashDetachment(1, 0, 0.0);
  EXPECT_EQ(Sim->RainInterval, 2);
}

// A negative stream power makes the capacity an invalid operation (a negative base to the
// power 1.5): the guarded call writes its trace and stops.
TEST_F(SplashTest, FailingTransportCapacityStopsWithItsTrace) {
  Sim->NodeProfile.UnitDischargeCgs[1] = -1.0;
  Sim->SplashDetachment(2, 1, 0.0);
  EXPECT_EQ(Sim->Codes, std::vector<int>{1020});
  EXPECT_TRUE(Sim->StopFlag);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ERROR in \"TransportCapacity(0,spro[],rillh2[],7,1,1,cmu[])\" procedure");
  EXPECT_EQ(lines[2], "Application terminated\n----------------------");
}

// An effective cohesion of -1000 kPa overflows exp(-0.85 J); with no splash X = 1.
TEST_F(SplashTest, FailingBetaStopsWithItsTrace) {
  Sim->IntervalTable[1].IntervalIntensity = 0.0;
  Sim->NodeProfile.UnitDischargeCgs[1] = 0.02;
  Sim->Plane1.QL2[1] = 1e-5;
  Sim->COHEFF = -1000.0;
  Sim->SplashDetachment(2, 1, 0.0);
  EXPECT_EQ(Sim->Codes, std::vector<int>{1026});
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ERROR in \"ErosionCoefficientBeta(1,3\" procedure");
  EXPECT_EQ(lines[2], "Simulation has been terminated.");
}

// The near-bed factor at a shear velocity of 1 m/s (a2 = 1 / 9.81, slope 1), where
// Z = vs / (0.41 (1 + vs^2)): 1 for a vanishing Z, the peak 1.9160076 at Z = 0.5320978
// (vs = 0.2297), 0 at Z = 1 (vs = 0.5215) and negative at Z = 1.2 (vs = 0.8352). Held at its
// peak, it keeps 1.9160076 for every larger Z.
TEST(NearBedFactor, FittedCurveAndItsPeakHeldBeyond) {
  const double a2 = 1.0 / 9.81;
  const auto vsOfZ = [](double Z) {  // the smaller root of 0.41 Z vs^2 - vs + 0.41 Z = 0
    return (1.0 - std::sqrt(1.0 - 4.0 * 0.41 * Z * 0.41 * Z)) / (2.0 * 0.41 * Z);
  };
  constexpr double peak = 1.91600758351235;
  EXPECT_NEAR(NearBedFactor(1e-9, a2, 1.0, false), 1.0, 1e-8);
  EXPECT_NEAR(NearBedFactor(vsOfZ(0.5320978145690279), a2, 1.0, false), peak, 1e-9);
  EXPECT_NEAR(NearBedFactor(vsOfZ(1.0), a2, 1.0, false), 0.0, 1e-12);
  EXPECT_LT(NearBedFactor(vsOfZ(1.2), a2, 1.0, false), -0.3);
  for (const double Z : {0.6, 1.0, 1.2}) {
    EXPECT_NEAR(NearBedFactor(vsOfZ(Z), a2, 1.0, true), peak, 1e-9) << Z;
  }
  // Below the peak both are the fitted curve.
  EXPECT_EQ(NearBedFactor(vsOfZ(0.3), a2, 1.0, true), NearBedFactor(vsOfZ(0.3), a2, 1.0, false));
}

}  // namespace
}  // namespace orvante
