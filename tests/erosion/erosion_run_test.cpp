// Whole plane runs with erosion.
// - The sediment budget: what the bed lost and what came in at the top either left at the
//   outlet, stays in suspension on the plane at the end, or was removed by the 0.3 m^3/m^3
//   concentration cap of the sediment continuity. The cap removal is booked per element
//   (TElementSummary::CapRemovedSediment); without it the budget of these plots, whose rills
//   run at the cap most of the time, would be short by several times their yield. The plots
//   that end in the storm still carry 0.2 % (rills) to 2 % (sheet flow) of the budget in
//   suspension (TElementSummary::SuspendedSediment).
// - A rill that deposition fills: the run ends with "Excess rill fill" by default, and goes on
//   with one warning when the run keeps filled rills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "data/readers.h"
#include "sim/model_run.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::MakeRilledPlane;
using testing::ReadFile;
using testing::RecordingSimulation;
using testing::WholeRunTest;

// A 60 m x 20 m plane on an erodible soil; rillCount 0 gives a sheet-flow plane.
TElement ErodiblePlane(double rillCount, double rillWidth, double erodibility) {
  TElement e = MakeRilledPlane(1, 60, 20, rillCount, rillWidth);
  e.NodeCount = 60;
  e.Erodibility = erodibility;
  e.Cohesion = 2.0;
  return e;
}

struct BudgetCase {
  const char* Name;
  double RillCount;
  double RillWidth;
  double Erodibility;   // [g/J]
  bool CapAtWork;       // the rills of this plot run at the cap
  double EndTime = 50;  // [min] simulated period; before 40 the run ends with runoff flowing
};

class SedimentBudget : public WholeRunTest<>, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(SedimentBudget, ErodedPlusInflowEqualsYieldPlusSuspendedPlusCapRemoved) {
  const BudgetCase& c = GetParam();
  auto catchment =
      MakeCatchment(c.EndTime, 0.1, {ErodiblePlane(c.RillCount, c.RillWidth, c.Erodibility)});
  auto event = MakeEvent({{0, 0}, {10, 5}, {25, 30}, {40, 38}, {51, 40}});
  RecordingSimulation& s = Run(*catchment, *event);
  ASSERT_TRUE(s.CompletedFlag) << ReadFile(dir / "logfile.txt");
  const TElementSummary& summary = s.ElementSummaries[0];
  // Gross erosion masses are positive for a loss of soil; the net erosion is the yield less
  // the sediment that came in at the top.
  const double eroded = summary.GrossRillErosion + summary.GrossInterrillErosion;
  const double inflow = summary.SedimentYield - summary.NetErosion;
  const double suspended = summary.SuspendedSediment;
  const double out = summary.SedimentYield + suspended + summary.CapRemovedSediment;
  ASSERT_GT(summary.SedimentYield, 0.0);
  if (c.CapAtWork) {
    EXPECT_GT(summary.CapRemovedSediment, summary.SedimentYield);
  }
  // The scheme weights the exchange of the old and new time levels, the bed sums skip the top
  // node and the interrill delivery is booked at the new level: the budgets close to 0.13 %
  // (routed strip), 0.003 % (rills) and 1e-6 % (sheet flow); 0.5 % covers these.
  EXPECT_NEAR(eroded + inflow, out, 0.005 * out)
      << "eroded " << eroded << " inflow " << inflow << " yield " << summary.SedimentYield
      << " suspended " << suspended << " cap " << summary.CapRemovedSediment;
}

INSTANTIATE_TEST_SUITE_P(Plots, SedimentBudget,
                         ::testing::Values(BudgetCase{"Rills", 20, 0.15, 0.8, true},
                                           BudgetCase{"RoutedInterrill", 4, 0.15, 5, false},
                                           BudgetCase{"SheetFlow", 0, 0, 0.8, false},
                                           BudgetCase{"RillsInTheStorm", 20, 0.15, 0.8, true, 30},
                                           BudgetCase{"RoutedInterrillInTheStorm", 4, 0.15, 5,
                                                      false, 30},
                                           BudgetCase{"SheetFlowInTheStorm", 0, 0, 0.8, false, 30}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A plot with four rills whose strips are routed; on this erodible soil deposition fills a rill
// near the foot of the slope.
TRunResult RunFillingPlot(bool keepFilledRills) {
  auto catchment = MakeCatchment(50, 0.1, {ErodiblePlane(4, 0.15, 20)});
  auto event = MakeEvent({{0, 0}, {10, 5}, {25, 30}, {40, 38}, {51, 40}});
  TRunOptions options;
  options.Model.KeepFilledRills = keepFilledRills;
  return RunModel(*catchment, *event, options);
}

long CountLinesStartingWith(const std::vector<std::string>& lines, const std::string& start) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

TEST(FilledRill, EndsTheRunByDefault) {
  const TRunResult run = RunFillingPlot(false);
  EXPECT_FALSE(run.Normal);
  ASSERT_FALSE(run.ErrorLines.empty());
  EXPECT_EQ(run.ErrorLines.front(),
            "ERROR: Excess rill fill in 'RillWidth' procedure. Check erosion parameters");
}

TEST(FilledRill, StaysFilledWithOneWarningWhenTheRunKeepsFilledRills) {
  const TRunResult run = RunFillingPlot(true);
  ASSERT_TRUE(run.Normal) << run.ErrorLines.front();
  EXPECT_EQ(CountLinesStartingWith(run.LogLines,
                                   "WARNING: Element 1: deposition filled the rill at "
                                   "node "),
            1);
  // The filled node keeps the water it holds: the plane's balance still closes.
  const auto error = std::find(run.LogLines.begin(), run.LogLines.end(),
                               "**** WATER BALANCE AT "
                               "end OF PLANE ****");
  ASSERT_NE(error, run.LogLines.end());
  const std::string errorLine = *(error + 5);
  ASSERT_EQ(errorLine.rfind("ERROR\t", 0), 0u) << errorLine;
  EXPECT_LT(std::abs(std::stod(errorLine.substr(6))), 1.0) << errorLine;
  // Depths never negative; at least one rill is filled to depth 0 at the end.
  const TNodeProfile& profile = run.Elements[0].Profile;
  double shallowest = profile.RillDepthNode[1];
  for (int i = 1; i <= profile.NN; ++i) {
    EXPECT_GE(profile.RillDepthNode[i], 0.0) << i;
    shallowest = std::min(shallowest, profile.RillDepthNode[i]);
  }
  EXPECT_EQ(shallowest, 0.0);
}

// A 22 m x 2 m plot with four rills 0.1 m wide and 5 cm deep on a 200 um soil, at 3 s steps:
// deposition fills a rill, and with filled rills kept the run ends normally (its depths go
// through the dry values of a section whose area underflows).
TEST(FilledRill, AFourRillPlotThatFillsARillEndsNormally) {
  TCatchment catchment;
  TEvent event;
  ReadCatchment(catchment, ORVANTE_FIXTURES "/coarse-plane/rilled-catchment.txt");
  ReadRainfall(event, ORVANTE_FIXTURES "/coarse-plane/rainfall.txt");
  TRunOptions options;
  EXPECT_FALSE(RunModel(catchment, event, options).Normal);  // "Excess rill fill"
  options.Model.KeepFilledRills = true;
  const TRunResult run = RunModel(catchment, event, options);
  ASSERT_TRUE(run.Normal) << run.ErrorLines.front();
  EXPECT_EQ(CountLinesStartingWith(run.LogLines, "WARNING: Element 1: deposition filled"), 1);
}

// A sheet plane of the V-catchment (800 m x 1000 m, impervious) with the effective-stream-power
// capacity (ErosionOption 1) at 0.5, 1 and 2 s: as it drains, a node's depth falls to films of
// 1e-145 m while the unit discharge of a wetter step is still on record; the film must get no
// velocity (it used to get 6e140 m/s, and the critical stream power overflowed).
TEST(TinyDepths, ErosionOptionOneThroughTheRecessionEndsNormally) {
  TCatchment catchment;
  TEvent event;
  ReadCatchment(catchment, ORVANTE_SOURCE_DIR "/bench/vcatchment_catchment.txt");
  ReadRainfall(event, ORVANTE_SOURCE_DIR "/bench/vcatchment_rain.txt");
  catchment.TCatchmentRec.ErosionOption = 1;
  catchment.TCatchmentRec.ElementCount = catchment.StoredElementCount = 1;
  for (const double step : {0.5, 1.0, 2.0}) {
    catchment.TCatchmentRec.TimeStep = step;
    const TRunResult run = RunModel(catchment, event);
    EXPECT_TRUE(run.Normal) << step << " s: " << run.ErrorLines.front();
  }
}

}  // namespace
}  // namespace orvante
