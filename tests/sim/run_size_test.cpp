// The state sized to the run: series as long as the run's steps and rainfall rows, records
// per element, a hydrograph store that grows with the stored slices, and a run too large for
// the memory refused before it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/model_run.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::MakeSheetPlane;

TEST(RunSize, TheStateHoldsTheRunsStepsRowsAndElements) {
  std::vector<TElement> elements;
  for (int i = 1; i <= 3; ++i) elements.push_back(MakeSheetPlane(i, 10.0, 5.0));
  auto catchment = MakeCatchment(60, 0.5, elements);  // 123 steps
  auto event = MakeEvent({{0, 0}, {30, 5}, {200, 10}});
  TLogFile log;
  TSimulationOrvante2007 sim(*catchment, *event, log);
  ASSERT_EQ(sim.TimeStepCount, 123);
  // The step series: the regular steps, two beyond them, and one more step a breakpoint.
  EXPECT_EQ(sim.StepTime.High(), 128);
  EXPECT_EQ(sim.StepTable.High(), 128);
  EXPECT_EQ(sim.UpperInflow.High(), 128);
  EXPECT_EQ(sim.Event.LastRow(), 128);
  EXPECT_EQ(sim.IntervalTable.High(), 128);
  EXPECT_EQ(sim.ElementSummaries.High(), 2);
  EXPECT_EQ(sim.ElementProfiles.High(), 2);
  // The hydrograph store holds two slices of the regular steps.
  EXPECT_EQ(sim.UnifiedDischarge.High(), 250);
  EXPECT_THROW(sim.StepTime[129], ERangeError);
  EXPECT_THROW(sim.ElementSummaries[3], ERangeError);
}

// A plane's step that would pass a rainfall breakpoint ends on it: with breakpoints every
// 5 minutes off a 2-minute grid the plane computes three steps every 5 minutes, 72 where the
// regular grid has 60 (step series sized for the regular steps ended in a range error).
// True when the run's log holds the line (the options line may come before the step count).
bool LogHas(const TRunResult& result, const std::string& line) {
  return std::find(result.LogLines.begin(), result.LogLines.end(), line) != result.LogLines.end();
}

TEST(RunSize, StepsEndingOnRainfallBreakpointsFitTheStepSeries) {
  std::vector<TElement> plane{MakeSheetPlane(1, 10.0, 5.0)};
  auto catchment = MakeCatchment(120, 2, plane);
  std::vector<std::pair<double, double>> curve;
  for (int minute = 0; minute <= 120; minute += 5) curve.emplace_back(minute, 0.5 * minute);
  auto event = MakeEvent(curve);
  const TRunResult result = RunModel(*catchment, *event);
  ASSERT_TRUE(result.Normal) << result.LogLines.back();
  EXPECT_TRUE(LogHas(result, " Number of timesteps: 63"));
  ASSERT_EQ(result.Elements.size(), 1u);
  EXPECT_GT(result.Elements[0].Summary.TotalRunoffVolume, 0.0);
}

// Twenty thousand steps used to overflow the fixed store in the initialisation.
TEST(RunSize, A20003StepRunCompletes) {
  std::vector<TElement> thalweg{MakeElement(1, TElementKind::Thalweg, 10.0, 2.0)};
  auto catchment = MakeCatchment(20000, 1, thalweg);
  auto event = MakeEvent({{0, 0}, {30000, 10}});
  const TRunResult result = RunModel(*catchment, *event);
  EXPECT_TRUE(result.Normal) << result.LogLines.back();
  EXPECT_TRUE(LogHas(result, " Number of timesteps: 20003"));
}

TEST(RunSize, ARunThatCannotFitInMemoryIsRefusedBeforeItStarts) {
  std::vector<TElement> plane{MakeSheetPlane(1, 10.0, 5.0)};
  auto catchment = MakeCatchment(1e9, 1, plane);
  auto event = MakeEvent({{0, 0}, {2e9, 10}});
  const TRunResult result = RunModel(*catchment, *event);
  EXPECT_FALSE(result.Normal);
  EXPECT_TRUE(result.Elements.empty());
  EXPECT_EQ(result.StartError.rfind(
                "Cannot start the run: its 1000000003 time steps over 1 elements need about ", 0),
            0u)
      << result.StartError;
  EXPECT_NE(result.StartError.find(" MB of memory, and "), std::string::npos);
  EXPECT_TRUE(LogHas(result, " Number of timesteps: 1000000003"));
  EXPECT_TRUE(LogHas(result, result.StartError));
}

// 301 planes that drain to outlets of their own keep 301 slices in the store at once: far
// beyond the old fixed store of 80,001 values (it ended in a range error in Unify at the 75th
// plane). Identical planes give identical hydrographs, read back through the store.
TEST(RunSize, ThreeHundredAndOnePlanesOver1081StepsComplete) {
  std::vector<TElement> planes;
  for (int i = 1; i <= 301; ++i) {
    TElement e = MakeSheetPlane(i, 10.0, 5.0);
    e.NodeCount = 6;
    planes.push_back(e);
  }
  auto catchment = MakeCatchment(1080, 1, planes);
  auto event = MakeEvent({{0, 0}, {60, 30}, {1200, 40}});
  const TRunResult result = RunModel(*catchment, *event);
  ASSERT_TRUE(result.Normal) << result.LogLines.back();
  ASSERT_EQ(result.Elements.size(), 301u);
  ASSERT_EQ(result.Elements.back().Rows.size(), 1081u);
  double peak = 0.0;
  for (std::size_t j = 0; j < 1081; ++j) {
    EXPECT_EQ(result.Elements.back().Rows[j].Discharge, result.Elements.front().Rows[j].Discharge)
        << j;
    peak = std::max(peak, result.Elements.back().Rows[j].Discharge);
  }
  EXPECT_GT(peak, 0.0);
  EXPECT_GE(result.Counts.HydrographStoreValues, 301 * 1081);
}

// Forty thousand steps of one plane: twice the old limit of the initialisation.
TEST(RunSize, AFortyThousandStepPlaneRunCompletes) {
  std::vector<TElement> plane{MakeSheetPlane(1, 10.0, 5.0)};
  plane[0].NodeCount = 6;
  auto catchment = MakeCatchment(4000, 0.1, plane);
  auto event = MakeEvent({{0, 0}, {60, 30}, {4100, 40}});
  const TRunResult result = RunModel(*catchment, *event);
  ASSERT_TRUE(result.Normal) << result.LogLines.back();
  EXPECT_GE(result.Counts.TimeStepCount, 40000);
  EXPECT_GE(result.Elements.front().Rows.size(), 40000u);
}

}  // namespace
}  // namespace orvante
