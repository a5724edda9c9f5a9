// Whole runs of the flow solvers over the range of time steps a user tries: from 0.5 s to
// 300 s on a plane and on a channel fed by two planes; measured field plots and hillslope
// cascades whose drying nodes leave depths a round-off below zero.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/readers.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::ReadFile;
using testing::RecordingSimulation;
using testing::WholeRunTest;

constexpr int Seconds = 1;  // time unit of the catchment header

// A bare sheet-flow plane of the given size with slope 0.1, flow-law n 0.05 on both
// surfaces, and the soil of a silt loam (conductivity ks mm/h); its grid as the reader
// derives it from the length.
TElement BarePlane(int number, double length, double width, double ks, int upper = 0) {
  TElement e = MakeElement(number, TElementKind::Plane, length, width);
  e.RillSlope = e.InterrillSlope = 0.1;
  e.ManningRill = e.ManningInterrill = 0.05;
  e.SatConductivity = ks;
  e.CapillaryDrive = 130.0;
  e.Porosity = 0.453;
  e.InitialMoisture = 0.3202;
  e.MaxMoisture = 0.4304;
  e.NonErodibleDepth = 0.3;
  e.InfiltrationParam1 = 1.0;
  e.UpperPlane = upper;
  e.LengthWeight = DerivedLengthWeight(length);
  e.NodeCount = DerivedNodeCount(length);
  return e;
}

// A 50 m channel of 1 m bottom, banks 1:1, slope 0.02, flow-law n 0.035, between two planes.
TElement SideChannel(int number, int right, int left) {
  TElement e = MakeElement(number, TElementKind::Channel, 50.0, 0.0);
  e.BottomWidth = 1.0;
  e.SideSlope1 = e.SideSlope2 = 1.0;
  e.RillSlope = 0.02;
  e.ManningRill = 0.035;
  e.SatConductivity = 0.0;
  e.RightPlane = right;
  e.LeftPlane = left;
  e.LengthWeight = DerivedLengthWeight(e.Length);
  e.NodeCount = DerivedNodeCount(e.Length);
  return e;
}

// 30 mm in a 40-minute storm peaking at 60 mm/h (seconds, cumulative mm).
std::unique_ptr<TEvent> Storm() {
  return MakeEvent({{0, 0}, {600, 2}, {1200, 12}, {1800, 24}, {2400, 30}, {6000, 30}});
}

struct StepCase {
  const char* name;
  bool channel;
};
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class TimeStep : public WholeRunTest<>, public ::testing::WithParamInterface<StepCase> {
 protected:
  // Outlet volume [m^3] of the case run at step dt [s] over 75 minutes; the run must end
  // NORMALLY with every solver converged (no failure notified, no solver notice in the log).
  double OutletVolume(double dt) {
    std::vector<TElement> elements{BarePlane(1, 60.0, 20.0, 10.0)};
    if (GetParam().channel) {
      elements.push_back(BarePlane(2, 60.0, 20.0, 5.0));
      elements.push_back(SideChannel(3, 1, 2));
    }
    auto catchment = MakeCatchment(4500.0, dt, elements, Seconds);
    RecordingSimulation& s = Run(*catchment, *Storm());
    EXPECT_TRUE(s.CompletedFlag) << "step " << dt << " s\n" << ReadFile(dir / "logfile.txt");
    EXPECT_TRUE(s.Codes.empty()) << "step " << dt << " s: code " << s.Codes.front();
    EXPECT_FALSE(LogHas("ERROR: No positive root at element No=1")) << "step " << dt << " s";
    return s.WaterBalance.OutletVolume;
  }
};

TEST_P(TimeStep, EveryStepFromHalfASecondToFiveMinutesEndsNormallyAndTheVolumesConverge) {
  const std::vector<double> steps{0.5, 1, 2, 5, 10, 60, 300};
  std::vector<double> volumes;
  for (const double dt : steps) volumes.push_back(OutletVolume(dt));
  // The volume at 5 s is within 1 % of the one at 0.5 s, and the error shrinks with the step
  // (each step's volume is at least as close to the 0.5 s one as the next larger step's).
  const double fine = volumes[0];
  ASSERT_GT(fine, 0.0);
  EXPECT_LT(std::abs(volumes[3] - fine) / fine, 0.01) << volumes[3] << " against " << fine;
  for (std::size_t i = 1; i + 1 < volumes.size(); ++i) {
    EXPECT_LE(std::abs(volumes[i] - fine), std::abs(volumes[i + 1] - fine) + 1e-9 * fine)
        << steps[i] << " s against " << steps[i + 1] << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Flow, TimeStep,
                         ::testing::Values(StepCase{"Plane", false}, StepCase{"Channel", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Measured plots run as single planes: 22 m x 2 m, 40 mm/h for an hour, 3 s steps over 100
// minutes. As the rain stops, the drying top node loses more water than it holds in its last
// explicit sub-step (the depth came out a few ulps, or a few nanometres, below zero).
class FieldPlot : public WholeRunTest<>, public ::testing::WithParamInterface<double> {};

TEST_P(FieldPlot, EndsNormallyForEveryConductivity) {
  auto catchment = MakeCatchment(6000.0, 3.0, {BarePlane(1, 22.0, 2.0, GetParam())}, Seconds);
  RecordingSimulation& s = Run(*catchment, *MakeEvent({{0, 0}, {3600, 40}, {6000, 40}}));
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  EXPECT_TRUE(s.Codes.empty());
  for (int i = 1; i <= s.CurrentElement.NodeCount; ++i) EXPECT_GE(s.H2[i], 0.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Flow, FieldPlot, ::testing::Values(0.3, 1.0, 2.0, 5.0, 10.0, 20.0, 35.0),
                         [](const auto& info) {
                           return "Ks" + std::to_string(static_cast<int>(info.param * 10)) +
                                  "tenths";
                         });

// A hillslope cut into planes of 100 m x 50 m (Ks 10 mm/h) under a 30 mm two-hour storm
// peaking at 60 mm/h, at 10 s steps: the fourth plane's top node dries to -6.9e-9 m in the
// explicit filling when the rain stops.
class Cascade : public WholeRunTest<>, public ::testing::WithParamInterface<int> {};

TEST_P(Cascade, EndsNormally) {
  std::vector<TElement> planes;
  for (int i = 1; i <= GetParam(); ++i) planes.push_back(BarePlane(i, 100.0, 50.0, 10.0, i - 1));
  auto catchment = MakeCatchment(10800.0, 10.0, planes, Seconds);
  auto storm = MakeEvent({{0, 0},
                          {600, 0.333333},
                          {1200, 1.0},
                          {1800, 2.333333},
                          {2400, 4.666667},
                          {3000, 9.666667},
                          {3600, 19.666667},
                          {4200, 23.666667},
                          {4800, 26.0},
                          {5400, 27.666667},
                          {6000, 28.666667},
                          {6600, 29.5},
                          {7200, 30.0},
                          {12000, 30.0}});
  RecordingSimulation& s = Run(*catchment, *storm);
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  EXPECT_TRUE(s.Codes.empty());
  EXPECT_LT(std::abs(s.WaterBalance.BalanceError), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Flow, Cascade, ::testing::Values(4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Planes"; });

// The bundled example under Morel-Seytoux infiltration: the routed interrill strip of plane 6
// dries as the rain stops, and its top node's explicit filling came out at -6.57e-9 m, which
// ended the run with an invalid operation in the strip's section.
class MorelSeytouxExample : public WholeRunTest<> {};

TEST_F(MorelSeytouxExample, TheRoutedStripOfPlaneSixDriesToZero) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  ReadCatchment(*catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
  ReadRainfall(*event, ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt");
  catchment->TCatchmentRec.InfiltrationModel = 1;
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  EXPECT_TRUE(
      LogHas("Interrill Flow routed explicitly, using5 nodes  with total interrill "
             "distance of 2.79 m"));
}

}  // namespace
}  // namespace orvante
