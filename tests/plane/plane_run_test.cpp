// Whole runs of plane elements through the run driver, checked against physics: equilibrium
// discharge equal to rain excess times area, the kinematic-wave rising limb, water balance,
// and the time grid of the plane's steps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include "data/readers.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::MakeRilledPlane;
using testing::MakeSheetPlane;
using testing::ReadFile;
using testing::ReadLines;
using testing::RecordingSimulation;
using testing::TempDir;
using testing::WholeRunTest;

// A sheet-flow plane of 40 nodes.
TElement SheetPlane(int number, double length, double width) {
  TElement e = MakeSheetPlane(number, length, width);
  e.NodeCount = 40;
  return e;
}

using PlaneRun = WholeRunTest<>;

TEST_F(PlaneRun, SheetFlowReachesRainExcessTimesArea) {
  // 60 mm/h for an hour on a 50 m x 10 m sheet-flow plane.
  auto catchment = MakeCatchment(60, 0.1, {SheetPlane(1, 50, 10)});
  auto event = MakeEvent({{0, 0}, {60, 60}, {61, 60}});
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  const int last = s.StepCount;
  const double rain = 60.0 / 3600000.0;                              // [m/s]
  const double infiltration = s.StepInfiltration[last] / 3600000.0;  // the law's rate [m/s]
  ASSERT_GT(infiltration, 0.0);
  const double excess = (rain - infiltration) * 50.0 * 10.0;  // [m^3/s]
  // The infiltration rate still falls slowly at the end, so the outflow lags the excess by
  // the change of storage; 1 % covers it.
  EXPECT_NEAR(s.OutletDischarge[last], excess, 0.01 * excess);
  EXPECT_LT(std::abs(s.WaterBalance.BalanceError), 0.5);
  EXPECT_TRUE(s.Codes.empty());
}

TEST_F(PlaneRun, RisingLimbFollowsTheKinematicWave) {
  // A nearly saturated soil: after the first steps it takes only the conductivity floor of
  // 0.01 mm/min (0.6 mm/h), so the rain excess is constant. 100 m plane, 100 mm/h.
  TElement e = SheetPlane(1, 100, 1);
  e.SatConductivity = 0.0;
  e.CapillaryDrive = 1.0;
  e.InitialMoisture = 0.399;
  e.MaxMoisture = 0.4;
  auto catchment = MakeCatchment(30, 0.05, {e});
  auto event = MakeEvent({{0, 0}, {30, 50}, {31, 50}});  // 100 mm/h
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag);
  const double alpha = std::sqrt(0.05) / 0.05;
  // Analytical kinematic wave for sheet flow q = alpha h^1.5 under excess i: before the time
  // of equilibrium te = (L / (alpha i^0.5))^(1/1.5) the outlet discharge per unit width is
  // alpha (i t)^1.5. The excess uses the infiltration of each step. The box scheme smears
  // the front over a node or two, so the outlet rises a little earlier and the tolerance is
  // 10 % from t = te / 3 on (below that the discharge is too small to compare).
  const double L = 100.0;
  const double i = (100.0 - s.StepInfiltration[s.StepCount]) / 3600000.0;  // [m/s]
  const double te = std::pow(L / (alpha * std::sqrt(i)), 1.0 / 1.5);
  ASSERT_LT(te, s.StepTime[s.StepCount]);
  int compared = 0;
  for (int k = 2; k <= s.StepCount; ++k) {
    const double t = s.StepTime[k];
    if (t < te / 3.0 || t > 0.9 * te) continue;
    const double expected = alpha * std::pow(i * t, 1.5);
    EXPECT_NEAR(s.OutletDischarge[k], expected, 0.10 * expected) << "t = " << t;
    ++compared;
  }
  EXPECT_GT(compared, 20);
  // After the time of equilibrium the outflow is the excess of the whole plane.
  EXPECT_NEAR(s.OutletDischarge[s.StepCount], i * L, 0.01 * i * L);
}

TEST_F(PlaneRun, APlaneWithoutRainStaysDry) {
  auto catchment = MakeCatchment(20, 0.5, {SheetPlane(1, 30, 5)});
  auto event = MakeEvent({{0, 0}, {30, 0}});
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag);
  for (int k = 1; k <= s.StepCount; ++k) EXPECT_EQ(s.OutletDischarge[k], 0.0);
  EXPECT_EQ(s.WaterBalance.BalanceError, 0.0);
  EXPECT_EQ(s.Catchment.Arr_elements[0].RemainingStorage, 0.0);
}

// The reports read an element's SatConductivity after its run: it stays in mm/h as loaded
// whatever the output bits, and the infiltration laws see the same conductivity either way.
TEST_F(PlaneRun, TheConductivityStaysInMillimetresPerHourWhateverTheOutputBits) {
  std::vector<double> infiltration;
  for (const int flags : {0, 4}) {
    TElement e = SheetPlane(1, 30, 5);
    e.SatConductivity = 12.0;
    e.OutputFlags = flags;
    auto catchment = MakeCatchment(20, 0.5, {e});
    auto event = MakeEvent({{0, 0}, {20, 40}});
    RecordingSimulation& s = Run(*catchment, *event);
    ASSERT_TRUE(s.CompletedFlag);
    EXPECT_EQ(s.Catchment.Arr_elements[0].SatConductivity, 12.0) << "OutputFlags " << flags;
    EXPECT_EQ(s.Catchment.Arr_elements[0].SatConductivityPerMinute, 0.2);
    infiltration.push_back(s.StepInfiltration[s.StepCount]);
  }
  EXPECT_GT(infiltration[0], 0.0);
  EXPECT_EQ(infiltration[0], infiltration[1]);
}

TEST_F(PlaneRun, APlane300MetresLongGets149Nodes) {
  // The reader's node count of a 300 m element (see the reader's boundary-length test).
  TElement e = SheetPlane(1, 300, 5);
  e.NodeCount = DerivedNodeCount(300.0);
  auto catchment = MakeCatchment(2, 0.5, {e});
  auto event = MakeEvent({{0, 0}, {30, 0}});
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag);
  EXPECT_TRUE(LogHas("\tDownslope flow distance divided into 149 nodes 2.03 m apart."));
}

TEST_F(PlaneRun, StepsStopAtRainfallBreakpointsAndAtTheSimulatedTime) {
  // Seconds: steps of 1 s, a breakpoint 0.00005 s after the end of step 11 (10 s).
  auto catchment = MakeCatchment(14.5, 1, {SheetPlane(1, 10, 1)}, 1);
  auto event = MakeEvent({{0, 0}, {10.00005, 1}, {20, 2}});
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag);
  EXPECT_EQ(s.StepTime[11], 10.00005);
  EXPECT_DOUBLE_EQ(s.StepTime[12], 11.00005);
  // The last step is cut at the simulated time.
  EXPECT_EQ(s.StepTime[s.StepIndex], 14.5);
}

TEST_F(PlaneRun, UnifyCopiesStepsWithinTheToleranceAndInterpolatesTheOthers) {
  auto catchment = MakeCatchment(10, 1, {}, 1);
  auto event = MakeEvent({{0, 0}, {20, 1}});
  TLogFile quiet(dir / "unify.txt");
  auto s = std::make_unique<RecordingSimulation>(*catchment, *event, quiet);
  s->InitialiseData();
  // Steps at 0, 1.000005 (within 1e-5 of 1), 2.5 and 3; output times 0, 1, 2, 3.
  const double times[] = {0.0, 1.000005, 2.5, 3.0};
  const double q[] = {0.0, 4.0, 10.0, 12.0};
  for (int j = 1; j <= 4; ++j) {
    s->StepTime[j] = times[j - 1];
    s->OutletDischarge[j] = q[j - 1];
  }
  s->Unify(1, 10, 4, 3);
  EXPECT_EQ(s->UnifiedDischarge[10], 0.0);
  EXPECT_EQ(s->UnifiedDischarge[11], 4.0);  // copied, not interpolated
  // 2 s lies between 1.000005 s and 2.5 s.
  EXPECT_DOUBLE_EQ(s->UnifiedDischarge[12], 4.0 + (2.0 - 1.000005) / (2.5 - 1.000005) * 6.0);
  EXPECT_EQ(s->UnifiedDischarge[13], 12.0);  // the last step
}

TEST_F(PlaneRun, ACascadeOfPlanesCarriesTheUpperOutflowDown) {
  TElement upper = SheetPlane(1, 40, 10);
  TElement lower = SheetPlane(2, 40, 10);
  lower.UpperPlane = 1;
  auto catchment = MakeCatchment(40, 0.1, {upper, lower});
  auto event = MakeEvent({{0, 0}, {40, 40}, {41, 40}});
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  EXPECT_EQ(s.Catchment.Arr_elements[1].ContributingArea, 800.0);
  // The upper series has been consumed, so the lower one takes the store from its start.
  EXPECT_EQ(s.Catchment.Arr_elements[0].ElementCounter, 0);
  EXPECT_EQ(s.Catchment.Arr_elements[1].ElementCounter, 1);
  // At the end the lower plane drains both planes: about twice the upper outflow.
  const auto upperRows = ReadLines(dir / "element-1-hydsed.xls");
  const auto lowerRows = ReadLines(dir / "element-2-hydsed.xls");
  const auto discharge = [](const std::string& row) {  // fifth column, m^3/min
    std::size_t at = 0;
    for (int column = 0; column < 4; ++column) at = row.find('\t', at) + 1;
    return std::stod(row.substr(at));
  };
  const double upperQ = discharge(upperRows.back());
  const double lowerQ = discharge(lowerRows.back());
  EXPECT_NEAR(lowerQ, 2.0 * upperQ, 0.05 * lowerQ);
  EXPECT_LT(std::abs(s.WaterBalance.BalanceError), 1.0);
}

TEST_F(PlaneRun, AnUpperPlaneLaterInTheFileIsAnOrderError) {
  TElement first = SheetPlane(1, 20, 5);
  first.UpperPlane = 2;
  auto catchment = MakeCatchment(10, 0.5, {first, SheetPlane(2, 20, 5)});
  auto event = MakeEvent({{0, 0}, {20, 10}});
  RecordingSimulation& s = Run(*catchment, *event);
  EXPECT_FALSE(s.CompletedFlag);
  EXPECT_EQ(s.Codes, std::vector<int>{4020});
  EXPECT_TRUE(LogHas(
      "ERROR: Wrong order of elements. Element 2 providing runoff contribution\n\t for current "
      "element 1 has not been processed yet"));
}

TEST_F(PlaneRun, AnUpperPlaneThatIsNotInTheCatchmentNamesTheNumber) {
  TElement e = SheetPlane(1, 20, 5);
  e.UpperPlane = 9;
  auto catchment = MakeCatchment(10, 0.5, {e});
  auto event = MakeEvent({{0, 0}, {20, 10}});
  RecordingSimulation& s = Run(*catchment, *event);
  EXPECT_EQ(s.Codes, std::vector<int>{1004});
  EXPECT_TRUE(LogHas("Element 1 names upper plane 9, which is not in the catchment"));
}

TEST_F(PlaneRun, ARillSlopeOfZeroStopsBeforeAnyFlow) {
  TElement e = MakeElement(3, TElementKind::Plane, 20, 5);
  e.RillCount = 5;
  e.InputRillWidth = 0.1;
  e.RillDepth = 0.05;
  e.RillSlope = 0.0;
  auto catchment = MakeCatchment(10, 0.5, {e});
  auto event = MakeEvent({{0, 0}, {20, 10}});
  RecordingSimulation& s = Run(*catchment, *event);
  EXPECT_EQ(s.Codes, std::vector<int>{4004});
  EXPECT_TRUE(LogHas("ERROR: Zero alpha or power in \"Plane\" procedure"));
}

TEST_F(PlaneRun, ARilledPlaneWithInfiltrationErodesPlausibly) {
  TElement e = MakeRilledPlane(1, 60, 20, 20, 0.15);
  e.NodeCount = 60;
  e.Erodibility = 0.02;
  e.Cohesion = 8.0;
  auto catchment = MakeCatchment(50, 0.1, {e});
  auto event = MakeEvent({{0, 0}, {10, 5}, {25, 30}, {40, 38}, {51, 40}});
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  const TElementSummary& summary = s.ElementSummaries[0];
  EXPECT_GT(summary.SedimentYield, 0.0);
  // The yield cannot exceed the runoff volume at the largest concentration (0.3) times the
  // particle density.
  const double runoffVolume = s.WaterBalance.OutletVolume;  // [m^3]
  EXPECT_LE(summary.SedimentYield, 0.3 * 2650.0 * runoffVolume * 1.0001);
  EXPECT_TRUE(summary.RillsInRun);
  EXPECT_LT(std::abs(s.WaterBalance.BalanceError), 2.0);
  for (int k = 1; k <= s.StepCount; ++k) {
    ASSERT_GE(s.StepTable[k].Concentration, 0.0);
    ASSERT_LE(s.StepTable[k].Concentration, 0.3);
  }
  // No output file holds a value that is not a number or infinite.
  const std::regex notANumber(R"(\b(nan|inf|infinity)\b)", std::regex::icase);
  for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(std::regex_search(ReadFile(file.path()), notANumber)) << file.path();
  }
}

}  // namespace
}  // namespace orvante
