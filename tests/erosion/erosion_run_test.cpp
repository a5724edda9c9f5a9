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
// - The outlet concentration of a smooth hydrograph has no step-to-step saw-tooth when the
//   sediment continuity takes the capacity deficit at the new time level.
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
  const TNodeProfile& profile = run.Simulation->ElementProfiles[0];
  double shallowest = profile.RillDepthNode[1];
  for (int i = 1; i <= profile.NN; ++i) {
    EXPECT_GE(profile.RillDepthNode[i], 0.0) << i;
    shallowest = std::min(shallowest, profile.RillDepthNode[i]);
  }
  EXPECT_EQ(shallowest, 0.0);
}

// Steps of a wet outlet series whose concentration turns direction between one step and the
// next by more than 20 % of its value: the mark of a step-to-step saw-tooth.
int SawTeeth(const std::vector<TStepRow>& rows) {
  int teeth = 0;
  for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
    if (!(rows[i - 1].Discharge > 0.0 && rows[i].Discharge > 0.0 && rows[i + 1].Discharge > 0.0))
      continue;
    const double before = rows[i].Concentration - rows[i - 1].Concentration;
    const double after = rows[i + 1].Concentration - rows[i].Concentration;
    if (before * after < 0.0 && std::abs(after) > 0.2 * rows[i].Concentration) ++teeth;
  }
  return teeth;
}

struct SawToothCase {
  const char* Name;
  double D50;         // [um] for every element; 0 keeps the example's
  int Element;        // index of the element whose outlet is checked
  int MaxTeeth;       // of about 100 (planes) or 390 (channel) wet steps
  double YieldShare;  // largest relative change of the element's sediment yield
};

class SmoothSedigraph : public ::testing::TestWithParam<SawToothCase> {};

// The bundled example's outlet channel saw-tooths at 291 of its 393 wet steps with the
// described old-level deficit, and at 3 with the deficit at the new level; its planes with
// 250 um grains at 97 (plane 1) and 117 (plane 6) of theirs, and at 1 and 0 with it. The
// channel's sediment yield changes by less than 0.1 %: its saw-tooth oscillates about the
// same mean. The coarse planes' yields fall by 17 % and 9 %: there the oscillation is clipped
// at a zero deficit on one side only, which biased the described mean upward.
TEST_P(SmoothSedigraph, NoSawToothWithTheDeficitAtTheNewLevel) {
  const SawToothCase& c = GetParam();
  TCatchment catchment;
  TEvent event;
  ReadCatchment(catchment, ORVANTE_SOURCE_DIR "/examples/catchment.txt");
  ReadRainfall(event, ORVANTE_SOURCE_DIR "/examples/rainfall.txt");
  if (c.D50 > 0.0) {
    for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
      catchment.Arr_elements[i].D50 = c.D50;
    }
  }
  TRunOptions options;
  options.Model.KeepFilledRills = true;  // coarse grains fill rills of the example
  const TRunResult described = RunModel(catchment, event, options);
  options.Model.SedimentExchange = TSedimentExchange::Stable;
  const TRunResult smooth = RunModel(catchment, event, options);
  ASSERT_TRUE(described.Normal && smooth.Normal);
  const TElementResult& element = smooth.Elements.at(static_cast<std::size_t>(c.Element));
  EXPECT_LE(SawTeeth(element.Rows), c.MaxTeeth);
  EXPECT_GT(SawTeeth(described.Elements.at(static_cast<std::size_t>(c.Element)).Rows), 50);
  const double yield =
      described.Elements[static_cast<std::size_t>(c.Element)].Summary.SedimentYield;
  EXPECT_NEAR(element.Summary.SedimentYield, yield, c.YieldShare * yield);
}

INSTANTIATE_TEST_SUITE_P(Example, SmoothSedigraph,
                         ::testing::Values(SawToothCase{"OutletChannel", 0, 6, 5, 0.01},
                                           SawToothCase{"CoarsePlane1", 250, 0, 5, 0.2},
                                           SawToothCase{"CoarsePlane6", 250, 5, 5, 0.1}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace orvante
