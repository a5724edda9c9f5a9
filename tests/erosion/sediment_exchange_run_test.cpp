// Whole runs with the stable sediment exchange (the default) against the old-level exchange:
// - the bundled example's outlet sedigraph and, with coarse grains, its planes' sedigraphs have
//   no step-to-step saw-tooth;
// - a bare 22 m x 2 m plane with 200 and 500 um grains under 40 mm/h for an hour: no two-level
//   oscillation of the outlet concentration at 1, 3, 10 and 30 s steps, and a sediment yield
//   that converges as the step shrinks (the old-level exchange saw-tooths at nearly every
//   step there and its yield grows with the step, to 17 times at 500 um);
// - the sediment budget of every plane closes: what the bed lost and what came in at the top
//   left at the outlet, stays in suspension, or was removed by the concentration cap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/readers.h"
#include "sim/model_run.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::RecordingSimulation;
using testing::WholeRunTest;

const std::string CoarsePlane = ORVANTE_FIXTURES "/coarse-plane/";

// Local extrema of the outlet concentration among wet steps whose rise and fall both exceed
// 20 % of the extreme value.
int Reversals(const std::vector<TStepRow>& rows) {
  int reversals = 0;
  for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
    if (!(rows[i - 1].Discharge > 0.0 && rows[i].Discharge > 0.0 && rows[i + 1].Discharge > 0.0))
      continue;
    const double before = rows[i].Concentration - rows[i - 1].Concentration;
    const double after = rows[i + 1].Concentration - rows[i].Concentration;
    const double limit = 0.2 * rows[i].Concentration;
    if (before * after < 0.0 && std::abs(before) > limit && std::abs(after) > limit) ++reversals;
  }
  return reversals;
}

TRunResult RunCoarsePlane(double d50, double step, TSedimentExchange exchange) {
  TCatchment catchment;
  TEvent event;
  ReadCatchment(catchment, CoarsePlane + "catchment.txt");
  ReadRainfall(event, CoarsePlane + "rainfall.txt");
  catchment.Arr_elements[0].D50 = d50;
  catchment.TCatchmentRec.TimeStep = step;
  TRunOptions options;
  options.Model.SedimentExchange = exchange;
  return RunModel(catchment, event, options);
}

class CoarsePlaneYield : public ::testing::TestWithParam<double> {};

// Yields [kg] at 1, 3, 10 and 30 s: 23.15, 23.14, 23.12, 23.06 at 200 um and 15.77, 15.77,
// 15.75, 15.71 at 500 um (first order in the step); the old-level exchange gives 23.2, 23.1,
// 29.1, 31.8 and 278, 230, 225, 218.
TEST_P(CoarsePlaneYield, SmoothAtEveryStepAndConvergingAsTheStepShrinks) {
  const double d50 = GetParam();
  std::vector<double> yields;
  for (const double step : {1.0, 3.0, 10.0, 30.0}) {
    const TRunResult run = RunCoarsePlane(d50, step, TSedimentExchange::Stable);
    ASSERT_TRUE(run.Normal) << step << " s";
    EXPECT_LE(Reversals(run.Elements.at(0).Rows), 2) << step << " s";
    yields.push_back(run.Elements[0].Summary.SedimentYield);
  }
  EXPECT_GT(yields[0], 0.0);
  EXPECT_NEAR(yields[2], yields[0], 0.1 * yields[0]);  // 10 s within 10 % of 1 s
  EXPECT_NEAR(yields[3], yields[0], 0.1 * yields[0]);
  // The old-level exchange on the same plane alternates between two levels.
  const TRunResult original = RunCoarsePlane(d50, 10.0, TSedimentExchange::Original);
  ASSERT_TRUE(original.Normal);
  EXPECT_GT(Reversals(original.Elements.at(0).Rows), 100);
}

INSTANTIATE_TEST_SUITE_P(Grains, CoarsePlaneYield, ::testing::Values(200.0, 500.0),
                         [](const auto& info) {
                           return "D50_" + std::to_string(static_cast<int>(info.param)) + "um";
                         });

struct ExampleCase {
  const char* Name;
  double D50;         // [um] of every element; 0 keeps the example's
  int Element;        // index of the element whose outlet is checked
  double YieldShare;  // largest relative change of the element's sediment yield
};

class SmoothExampleSedigraph : public ::testing::TestWithParam<ExampleCase> {};

// The bundled example's outlet channel reverses at 289 of its 396 wet steps with the old-level
// exchange and at 1 with the stable one; with 250 um grains its planes 1 and 6 at about 100
// of theirs, and at most at 1 with the stable exchange. The channel's yield changes by less
// than 0.1 %: its saw-tooth oscillates about the same mean. The coarse planes' yields fall by
// up to 20 %: there the oscillation was clipped at a zero deficit on one side only.
TEST_P(SmoothExampleSedigraph, AtMostFiveReversals) {
  const ExampleCase& c = GetParam();
  TCatchment catchment;
  TEvent event;
  ReadCatchment(catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
  ReadRainfall(event, ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt");
  for (int i = 0; i < catchment.TCatchmentRec.ElementCount && c.D50 > 0.0; ++i) {
    catchment.Arr_elements[i].D50 = c.D50;
  }
  TRunOptions options;
  options.Model.KeepFilledRills = true;  // coarse grains fill rills of the example
  const TRunResult smooth = RunModel(catchment, event, options);
  options.Model.SedimentExchange = TSedimentExchange::Original;
  const TRunResult original = RunModel(catchment, event, options);
  ASSERT_TRUE(original.Normal && smooth.Normal);
  const auto element = static_cast<std::size_t>(c.Element);
  EXPECT_LE(Reversals(smooth.Elements.at(element).Rows), 5);
  EXPECT_GT(Reversals(original.Elements.at(element).Rows), 50);
  const double yield = original.Elements[element].Summary.SedimentYield;
  EXPECT_NEAR(smooth.Elements[element].Summary.SedimentYield, yield, c.YieldShare * yield);
}

INSTANTIATE_TEST_SUITE_P(Example, SmoothExampleSedigraph,
                         ::testing::Values(ExampleCase{"OutletChannel", 0, 6, 0.01},
                                           ExampleCase{"CoarsePlane1", 250, 0, 0.2},
                                           ExampleCase{"CoarsePlane6", 250, 5, 0.2}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct BudgetCase {
  const char* Name;
  const char* Catchment;
  const char* Rainfall;
  double D50;        // [um] of every element; 0 keeps the file's
  double Tolerance;  // [-] relative to the sediment that left or stayed
};

class SedimentBudgetOfEveryPlane : public WholeRunTest<>,
                                   public ::testing::WithParamInterface<BudgetCase> {};

// Gross erosion (positive for a loss of soil, deposition counted against it) plus what came in
// at the top equals yield, suspended sediment and cap removal, on every plane. Gaps: the
// example's planes 0.002, 0.013, 0.067 and 0.002 %, and 0.16 % on plane 6, whose routed
// interrill strips are a few nodes long: the splash their dry top node gives to the flow is no
// bed change of the node, and the bed volumes sum the nodes below it; the heavy case's planes
// at most 0.003 %, the 500 um plane 0.022 %.
TEST_P(SedimentBudgetOfEveryPlane, Closes) {
  const BudgetCase& c = GetParam();
  TCatchment catchment;
  TEvent event;
  ReadCatchment(catchment, c.Catchment);
  ReadRainfall(event, c.Rainfall);
  for (int i = 0; i < catchment.TCatchmentRec.ElementCount && c.D50 > 0.0; ++i) {
    catchment.Arr_elements[i].D50 = c.D50;
  }
  RecordingSimulation& s = Run(catchment, event);
  ASSERT_TRUE(s.CompletedFlag);
  int planes = 0;
  for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
    if (catchment.Arr_elements[i].ElementKind != TElementKind::Plane) continue;
    const TElementSummary& e = s.ElementSummaries[i];
    const double eroded = e.GrossRillErosion + e.GrossInterrillErosion;
    const double inflow = e.SedimentYield - e.NetErosion;
    const double out = e.SedimentYield + e.SuspendedSediment + e.CapRemovedSediment;
    EXPECT_NEAR(eroded + inflow, out, c.Tolerance * out) << "element " << i + 1;
    ++planes;
  }
  EXPECT_GT(planes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SedimentBudgetOfEveryPlane,
    ::testing::Values(BudgetCase{"Example", ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt",
                                 ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt", 0, 0.002},
                      BudgetCase{"HeavyBench", ORVANTE_SOURCE_DIR "/bench/heavy_catchment.txt",
                                 ORVANTE_SOURCE_DIR "/bench/heavy_rain.txt", 0, 0.001},
                      BudgetCase{"CoarsePlane", ORVANTE_FIXTURES "/coarse-plane/catchment.txt",
                                 ORVANTE_FIXTURES "/coarse-plane/rainfall.txt", 500, 0.001}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace orvante
