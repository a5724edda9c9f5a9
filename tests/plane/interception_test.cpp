// Interception, the vegetation table, the rainfall energies, the window rainfall and the net
// rain series of a plane, on a gauge of three breakpoints prepared by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plane/rainfall_laws.h"
#include "support/recording_simulation.h"

namespace orvante {
namespace {

using testing_support::TSimulationFixture;

// Gauge 1: breakpoints at 0, 600 and 1200 s with 0, 2 and 5 mm of cumulative rain, so the
// intervals carry 2 mm (3.3333e-6 m/s) and 3 mm (5e-6 m/s).
class RainfallTest : public ::testing::Test, public TSimulationFixture {
 protected:
  RainfallTest() {
    TEvent& event = Sim->Event;
    event.PairCount = 3;
    const double times[] = {0.0, 600.0, 1200.0};
    const double depths[] = {0.0, 2.0, 5.0};
    for (int j = 1; j <= 3; ++j) {
      event.RainTime[1][j] = times[j - 1];
      event.CumRainCopy[1][j] = depths[j - 1];
    }
    event.CumRain[1][1] = 2.0 / 600000.0;
    event.CumRain[1][2] = 3.0 / 600000.0;
    event.CumRain[1][3] = 0.0;
  }
  void Vegetation(double storage, double cover, int leafShape, double angle) {
    TElement& e = Sim->CurrentElement;
    e.MaxInterceptionStorage = storage;
    e.VegetationCover = cover;
    e.LeafShape = leafShape;
    e.PlantStemAngle = angle;
  }
};

TEST_F(RainfallTest, NoVegetationPassesTheRainUnchanged) {
  Vegetation(1.0, 0.0, 1, 60.0);
  Sim->CurrentElement.RainFactor = 1.2;
  Sim->Interception();
  Sim->NetRain();
  for (int i = 1; i <= 2; ++i) {
    const TIntervalRecord& r = Sim->IntervalTable[i];
    EXPECT_EQ(r.Intercepted, 0.0);
    EXPECT_EQ(r.StemFlow, 0.0);
    EXPECT_EQ(r.LeafDrip, 0.0);
    EXPECT_EQ(r.Throughfall, r.IntervalRain);
    EXPECT_EQ(Sim->Event.RainRateSeries[0][i], 1.2 * Sim->Event.CumRain[1][i]);
  }
  EXPECT_EQ(Sim->IntervalTable[1].IntervalRain, 2.0);
  EXPECT_EQ(Sim->IntervalTable[2].IntervalRain, 3.0);
  EXPECT_EQ(Sim->CurrentElement.TotalInterception, 0.0);
  EXPECT_TRUE(Sim->Codes.empty());
}

// S = 1 mm, cover 0.5: the canopy holds (1 - e^-P) x 0.5 mm after P mm, 0.4323323584 mm after
// the first interval (P = 2) and 0.4966310265 mm after the second (P = 5). The first interval
// puts 1 mm on the canopy, which drains 1 - 0.4323323584 = 0.5676676416 mm; stem flow is
// 0.5 cos a sin^2 a (shape 1) or 0.5 cos a (shape 2) of it. Tolerance 1e-12 mm.
TEST_F(RainfallTest, StemFlowByLeafShape) {
  const double drainage = 0.5676676416183064;
  const struct {
    int shape;
    double angle;  // [deg]
    double stemShare;
  } cases[] = {
      {0, 60.0, 0.0},     // no stem flow
      {1, 60.0, 0.1875},  // 0.5 x 0.5 x 0.75
      {2, 60.0, 0.25},    // 0.5 x 0.5
      {1, 90.0, 0.0},     // vertical stem: cos 90 deg = 0
      {2, 90.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " angle " << c.angle);
    Vegetation(1.0, 0.5, c.shape, c.angle);
    Sim->Interception();
    const TIntervalRecord& r = Sim->IntervalTable[1];
    EXPECT_NEAR(r.StemFlow, c.stemShare * drainage, 1e-12);
    EXPECT_NEAR(r.LeafDrip, (1.0 - c.stemShare) * drainage, 1e-12);
    EXPECT_NEAR(r.Intercepted, 0.4323323583816937e-3, 1e-15);  // [m]
    EXPECT_DOUBLE_EQ(r.Throughfall, 1.0);                      // 2 mm - 1 mm on the canopy
    EXPECT_NEAR(Sim->IntervalTable[2].Intercepted, 0.0642986681187636e-3, 1e-15);
    EXPECT_NEAR(Sim->CurrentElement.TotalInterception, 0.4966310265004573, 1e-12);  // [mm]
  }
  EXPECT_TRUE(Sim->Codes.empty());
}

TEST_F(RainfallTest, BadLeafShapeWarnsOncePerPlaneAndAssumesOne) {
  Vegetation(1.0, 0.5, 5, 60.0);
  Sim->Interception();
  EXPECT_EQ(Sim->CurrentElement.LeafShape, 1);
  EXPECT_EQ(Sim->Codes, std::vector<int>{9003});
  EXPECT_EQ(Sim->Messages[0], "WARNING: Bad value of plant shape factor. 1 assumed");
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"WARNING: Bad value of plant shape factor. 1 assumed"});
  EXPECT_NEAR(Sim->IntervalTable[1].StemFlow, 0.1875 * 0.5676676416183064, 1e-12);
  EXPECT_FALSE(Sim->StopFlag);
}

TEST_F(RainfallTest, VegetationTableInTheLog) {
  Vegetation(1.0, 0.5, 0, 60.0);
  Sim->CurrentElement.OutputFlags = 2;
  Sim->Interception();
  const std::vector<std::string> expected = {
      "",
      "\tINTERCEPTION DATA FOR ELEMENT ",
      "\tALL DATA EXPRESSED AS MM PER TIME DEPTH PAIR",
      "\tTIME\t  RAIN\t  TFALL\t  DRIP\t  STEM\t  VEGSTORE\t  ERROR",
      "\tMIN\t  MM\t\t  MM\t\t  MM\t\t  MM\t\t  MM\t\t   %",
      // 2 mm = 1 mm throughfall + 0.568 mm drip + 0.43233 mm held by the canopy.
      "\t0\t  2.000\t  1.000\t  0.568\t  0.000\t  0.43233\t  0.00000",
      "\t10\t  3.000\t  1.500\t  1.436\t  0.000\t  0.06430\t  0.00000",
      // Record NT is not computed for the plane: zeros on the first plane of a run.
      "\t20\t  0.000\t  0.000\t  0.000\t  0.000\t  0.00000\t  0.00000",
  };
  EXPECT_EQ(LogLines(), expected);
  EXPECT_TRUE(Sim->Codes.empty());
}

TEST_F(RainfallTest, AFailingVegetationTableStopsTheRunButNotInterception) {
  Vegetation(1.0, 0.5, 0, 60.0);
  Sim->CurrentElement.OutputFlags = 2;
  Sim->CurrentIndex = 4;
  Sim->IntervalTable[3].Throughfall = std::numeric_limits<double>::quiet_NaN();
  Sim->Interception();
  EXPECT_EQ(Sim->Codes, std::vector<int>{1009});
  EXPECT_TRUE(Sim->StopFlag);
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "ERROR in \"WriteVegetation(4)\" procedure");
  EXPECT_EQ(lines.back(), "Simulation has been terminated.");
  EXPECT_NEAR(Sim->CurrentElement.TotalInterception, 0.4966310265004573, 1e-12);
}

// Energy laws per mm of rain [J/m^2/mm], tolerance 1e-9.
TEST(RainfallEnergyLaws, ThroughfallAndLeafDrip) {
  EXPECT_NEAR(ThroughfallEnergyPerMm(1.0), 10.48, 1e-9);
  // 6.4 mm/h is on the logarithmic law: 10.48 + 8.15 log10(6.4); the exponential law would
  // give 17.0526186.
  EXPECT_NEAR(ThroughfallEnergyPerMm(6.4), 17.05036678796868, 1e-9);
  EXPECT_NEAR(ThroughfallEnergyPerMm(10.0), 18.630898999601623, 1e-9);  // 28.3(1-0.52e^-0.42)
  EXPECT_NEAR(LeafDripEnergyPerMm(2.0), 16.025470929896034, 1e-9);
  EXPECT_LT(LeafDripEnergyPerMm(0.05), 0.0);  // -0.1636: plants lower than about 0.065 m
}

// Four one-minute intervals (the last one sixty minutes) with throughfall only:
// 0.055 mm (3.3 mm/h) is at the threshold, 0.056 mm (3.36 mm/h) above it, 6.4 mm in an hour
// exactly at the law boundary. Half of each interval's rain drips from leaves of 2 m plants.
TEST_F(RainfallTest, KineticEnergyThresholdAndLawBoundary) {
  TEvent& event = Sim->Event;
  event.PairCount = 4;
  const double times[] = {0.0, 60.0, 120.0, 3720.0};
  for (int j = 1; j <= 4; ++j) event.RainTime[1][j] = times[j - 1];
  const double rains[] = {0.055, 0.056, 6.4};
  for (int i = 1; i <= 3; ++i) {
    Sim->IntervalTable[i].IntervalRain = rains[i - 1];
    Sim->IntervalTable[i].Throughfall = rains[i - 1];
    Sim->IntervalTable[i].LeafDrip = 0.5 * rains[i - 1];
  }
  Sim->CurrentElement.PlantHeight = 2.0;
  Sim->KineticEnergy();
  const struct {
    double intensity, throughfallEnergy, leafDripEnergy;
  } expected[] = {
      {3.3, 0.0, 0.5 * 16.025470929896034},
      {3.36, 14.76966511072723, 0.5 * 16.025470929896034},  // 10.48 + 8.15 log10(3.36)
      {6.4, 17.05036678796868, 0.5 * 16.025470929896034},
      {0.0, 0.0, 0.0},  // record NT: no rain
  };
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(Sim->IntervalTable[i].IntervalIntensity, expected[i - 1].intensity, 1e-9);
    EXPECT_NEAR(Sim->EnergyTable[i].ThroughfallEnergy, expected[i - 1].throughfallEnergy, 1e-9);
    EXPECT_NEAR(Sim->EnergyTable[i].LeafDripEnergy, expected[i - 1].leafDripEnergy, 1e-9);
  }
}

TEST_F(RainfallTest, LowPlantsGiveNoLeafDripEnergy) {
  Sim->IntervalTable[1].IntervalRain = 2.0;
  Sim->IntervalTable[1].LeafDrip = 1.0;
  Sim->CurrentElement.PlantHeight = 0.05;
  Sim->KineticEnergy();
  EXPECT_EQ(Sim->EnergyTable[1].LeafDripEnergy, 0.0);
}

// Window rainfall, interception of the first case 0.4966310265 mm; RainFactor 1.2.
TEST_F(RainfallTest, WindowRainfall) {
  const struct {
    const char* name;
    double storage, cover, endTime, netRainDepth;  // [mm], [-], [s], [m]
  } cases[] = {
      // Rain ends before the simulated period does: (1.2 x 5 - 0.4966310265) / 1000.
      {"rain ends before", 1.0, 0.5, 1500.0, 0.005503368973499542},
      // The period ends half way through the second interval: 2 + 0.5 x 3 = 3.5 mm of gauge
      // rain; the first interval's 1.2 x 5 mm exceed the interception, none of it remains.
      {"rain lasts beyond", 1.0, 0.5, 900.0, 0.003703368973499543},
      // Interception 9.9326205 mm (S = 10, full cover) exceeds 1.2 x 5 mm: 3.9326205 mm remain
      // after the first interval, half of it after the window interval:
      // (1.2 x 3.5 - (9.9326205 - 1.9663103)) / 1000.
      {"large interception", 10.0, 1.0, 900.0,
       (4.2 - (9.932620530009146 - 1.966310265004573)) / 1000.0},
      // The period ends exactly on a breakpoint: that interval has f = 0.
      {"end on a breakpoint", 0.0, 0.0, 600.0, 2.4 / 1000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vegetation(c.storage, c.cover, 0, 60.0);
    Sim->CurrentElement.RainFactor = 1.2;
    Sim->Catchment.TCatchmentRec.SimulationTime = c.endTime;
    Sim->Interception();
    Sim->WindowRainfall();
    EXPECT_NEAR(Sim->CurrentElement.NetRainDepth, c.netRainDepth, 1e-15);
  }
}

// Interception of 8.6466 mm (S = 10, full cover) in the first interval exceeds its 2 mm of
// rain; the second interval holds 1.2859734 mm of its 3 mm: 5e-6 - 1.2859734e-3 / 600 m/s.
TEST_F(RainfallTest, NetRainIsNeverNegative) {
  Vegetation(10.0, 1.0, 0, 60.0);
  Sim->Interception();
  Sim->NetRain();
  EXPECT_EQ(Sim->Event.RainRateSeries[0][1], 0.0);
  EXPECT_NEAR(Sim->Event.RainRateSeries[0][2], 2.8567110627078784e-06, 1e-18);
  EXPECT_EQ(Sim->Event.RainRateSeries[0][3], 0.0);
}

TEST_F(RainfallTest, HyetographListingAndGaugeLines) {
  Sim->CurrentElement.ElementNo = 3;
  const std::vector<std::string> gaugeLines = {"", "\tThe rain gage for plane 3 is gage No.1",
                                               "\tGage weight is 1.00, interception is 0.00"};
  Sim->NetRain();
  EXPECT_EQ(LogLines(), gaugeLines);

  Sim->CurrentElement.OutputFlags = 4;
  Sim->EnergyTable[2].ThroughfallEnergy = 12.3456;
  Sim->NetRain();
  std::vector<std::string> expected = gaugeLines;
  const std::vector<std::string> listing = {
      "",
      "\t\tRAINFALL HYETOGRAPH FOR PLANE NO.3",
      "\t\t\t(AFTER INTERCEPTION REMOVED)",
      "\t\t\t\t\t\t\tKinetic Energy (J/m2/mm)",
      "\tTIME (MIN)\t\tINTENSITY(mm/h)\t\tRain\tLeaf Drip",
      "\t0.0\t\t\t12.00\t\t\t0.000\t0.000",  // 2 mm in 10 min
      "\t10.0\t\t\t18.00\t\t\t12.346\t0.000",
      "\t20.0\t\t\t0.00\t\t\t0.000\t0.000",
  };
  expected.insert(expected.end(), listing.begin(), listing.end());
  expected.insert(expected.end(), gaugeLines.begin(), gaugeLines.end());
  EXPECT_EQ(LogLines(), expected);
}

// A series of breakpoints that fills every row of the event: the entry after the last one lies
// beyond the rows and reads as 0 in the energies, the window rainfall and the net rain step.
TEST_F(RainfallTest, FullSeriesOfBreakpoints) {
  TEvent& event = Sim->Event;
  const int last = static_cast<int>(event.LastRow());
  event.PairCount = last;
  for (int j = 1; j <= last; ++j) {
    event.RainTime[1][j] = 60.0 * (j - 1);
    event.CumRainCopy[1][j] = 0.1 * (j - 1);
    event.CumRain[1][j] = j < last ? 0.1 / 60000.0 : 0.0;
  }
  Vegetation(1.0, 0.5, 0, 60.0);
  Sim->Catchment.TCatchmentRec.SimulationTime = 90.0;
  Sim->Interception();
  Sim->WindowRainfall();
  Sim->KineticEnergy();
  Sim->NetRain();
  EXPECT_TRUE(Sim->Codes.empty());
  EXPECT_EQ(Sim->IntervalTable[last].IntervalIntensity, 0.0);
  EXPECT_EQ(Sim->Event.RainRateSeries[0][last], 0.0);
  EXPECT_NEAR(Sim->IntervalTable[1].IntervalIntensity, 6.0, 1e-9);  // 0.1 mm per minute
}

}  // namespace
}  // namespace orvante
