// The run driver and the initialisation on small catchments of thalwegs (elements that no
// procedure computes), so that the driver's own work is seen alone.
#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeElement;
using testing::MakeEvent;
using testing::ReadFile;
using testing::ReadLines;
using testing::RecordingSimulation;
using testing::TempDir;

// Runs the driver on small catchments and checks what it leaves: flags, error codes, log lines,
// hydrograph files and the simulation's own copy of the inputs. RunOnce makes one whole run and
// hands back the simulation with the lines of its log. Tests that need a progress callback, the
// step count alone or a single PrepareElement call build TSimulationOrvante2007 themselves. The
// failing cases spoil one input, such as a plane's upper element, the time unit or the rainfall
// curve, and check where the run stops.
struct RunResult {
  std::unique_ptr<RecordingSimulation> sim;
  std::vector<std::string> log;
};

RunResult RunOnce(const TCatchment& catchment, const TEvent& event,
                  const std::filesystem::path& dir) {
  // The log is local to this function, so the returned simulation is for reading results, not for
  // running again.
  TLogFile log(dir / "logfile.txt");
  auto sim = std::make_unique<RecordingSimulation>(catchment, event, log);
  sim->OutputDirectory = dir;
  sim->RunSimulation();
  // Closed before the file is read back below, so that no line is still waiting in a buffer.
  log.Close();
  return {std::move(sim), ReadLines(dir / "logfile.txt")};
}

std::vector<TElement> Thalwegs(int count) {
  std::vector<TElement> elements;
  for (int i = 0; i < count; ++i) {
    // Numbers start at 1 while places in the vector start at 0, so Arr_elements[1] holds element
    // 2. The first dimension grows by 10 with each element.
    elements.push_back(MakeElement(i + 1, TElementKind::Thalweg, 10.0 * (i + 1), 2.0));
  }
  return elements;
}

TEST(RunDriver, TimeStepCountIsCeilPlusThree) {
  TempDir dir;
  auto catchment = MakeCatchment(60, 0.7, {});
  auto event = MakeEvent({{0, 0}, {60, 10}});
  TLogFile log(dir / "logfile.txt");
  auto simulation = std::make_unique<TSimulationOrvante2007>(*catchment, *event, log);
  auto& sim = *simulation;
  // The constructor already sets the count; neither InitialiseData nor a run is needed.
  EXPECT_EQ(sim.TimeStepCount, 89);  // Ceil(85.71) = 86, plus 3
}

TEST(RunDriver, ThreeElementsReportProgress33And66And100) {
  TempDir dir;
  auto catchment = MakeCatchment(30, 1, Thalwegs(3));
  // The rainfall record ends at 40 min, beyond the 30 min simulated, so the simulated time is not
  // cut to fit it.
  auto event = MakeEvent({{0, 0}, {40, 10}});
  TLogFile log(dir / "logfile.txt");
  auto simulation = std::make_unique<TSimulationOrvante2007>(*catchment, *event, log);
  auto& sim = *simulation;
  sim.OutputDirectory = dir.path();
  std::vector<std::pair<int, int>> progress;
  // Set before RunSimulation, which calls it once after another for the three elements.
  sim.ShowProgress = [&](int percent, int index) { progress.emplace_back(percent, index); };
  sim.RunSimulation();
  // The percentage is cut, not rounded: 2 of 3 elements are 66.7 % and report 66. The index counts
  // from 0.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{33, 0}, {66, 1}, {100, 2}}));
}

TEST(RunDriver, ACompletedRunWritesEveryHydrographAndOneEndOfRunBlock) {
  TempDir dir;
  auto catchment = MakeCatchment(30, 1, Thalwegs(2));
  auto event = MakeEvent({{0, 0}, {40, 10}});
  const auto result = RunOnce(*catchment, *event, dir.path());
  EXPECT_TRUE(result.sim->CompletedFlag);
  // StopFlag is also set after a failed run, so CompletedFlag is what tells the two endings apart.
  EXPECT_TRUE(result.sim->StopFlag);
  EXPECT_TRUE(result.sim->Codes.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "element-1-hydsed.xls"));
  EXPECT_TRUE(std::filesystem::exists(dir / "element-2-hydsed.xls"));
  const std::string rule(38, '=');
  // The 33 timesteps are 30 min / 1 min plus 3.
  EXPECT_EQ(result.log,
            (std::vector<std::string>{"--- ORVANTE 2010 -- logfile  ", " Number of timesteps: 33",
                                      rule, "  End of run ORVANTE 2010 simulation", rule}));
  // The run's copy holds the results; the loaded catchment is untouched.
  EXPECT_EQ(result.sim->Catchment.Arr_elements[1].ElementNo, 2);
  EXPECT_EQ(catchment->TCatchmentRec.TimeStep, 1.0);
  EXPECT_EQ(result.sim->Catchment.TCatchmentRec.TimeStep, 1.0);  // converted back
}

TEST(RunDriver, DriverRepairsTheWorkingElement) {
  TempDir dir;
  TElement e = MakeElement(5, TElementKind::Thalweg, 10, 1);
  // From here on each field gets a value that the driver replaces or converts before the element
  // is computed; the expectations below give the result for each.
  e.UpperPlane = -3;
  e.SpecificGravity = 0;
  e.RockCover = -1;
  e.RockEmbeddedCode = 1;
  e.RecessionFactor = 2.5;
  e.PondFlag = 1;
  auto catchment = MakeCatchment(30, 1, {e});
  catchment->TCatchmentRec.SedimentLevel = 0;
  auto event = MakeEvent({{0, 0}, {40, 10}});
  const auto result = RunOnce(*catchment, *event, dir.path());
  const TElement& done = result.sim->Catchment.Arr_elements[0];
  EXPECT_EQ(done.UpperPlane, 0);
  EXPECT_EQ(done.SpecificGravity, 2.65);
  EXPECT_EQ(done.RockCover, 0.0);
  // Code 1 gives the sign +1. The channel in the next test keeps the code that MakeElement sets
  // and ends with -1.
  EXPECT_EQ(done.RockEmbeddedSign, 1);
  EXPECT_EQ(done.PondFlag, 0);
  // Divided by 1000 in the working element: 2.5 becomes 0.0025.
  EXPECT_DOUBLE_EQ(done.RecessionFactor, 0.0025);
  EXPECT_EQ(result.sim->Catchment.TCatchmentRec.SedimentLevel, 2);
  EXPECT_EQ(catchment->Arr_elements[0].RecessionFactor, 2.5);  // the loaded record stays
}

TEST(RunDriver, AChannelRillSlopeOfZeroBecomesOnePerCent) {
  TempDir dir;
  TElement e = MakeElement(1, TElementKind::Channel, 10, 0);
  e.RillSlope = 0;
  auto catchment = MakeCatchment(30, 1, {e});
  auto event = MakeEvent({{0, 0}, {40, 10}});
  TLogFile log(dir / "logfile.txt");
  auto simulation = std::make_unique<TSimulationOrvante2007>(*catchment, *event, log);
  auto& sim = *simulation;
  // PrepareElement works on CurrentElement, which the driver would normally fill; without a run it
  // has to be set by hand first.
  sim.CurrentElement = catchment->Arr_elements[0];
  sim.PrepareElement();
  EXPECT_EQ(sim.CurrentElement.RillSlope, 0.01);
  EXPECT_EQ(sim.CurrentElement.RockEmbeddedSign, -1);
}

TEST(RunDriver, RunsOfTheSameInputsGiveIdenticalFiles) {
  TempDir first, second;
  auto catchment = MakeCatchment(30, 0.5, Thalwegs(2));
  auto event = MakeEvent({{0, 0}, {10, 4}, {20, 9}, {40, 10}});
  RunOnce(*catchment, *event, first.path());
  RunOnce(*catchment, *event, second.path());
  for (const char* name : {"logfile.txt", "element-1-hydsed.xls", "element-2-hydsed.xls"}) {
    // Whole files are compared, so a date or a running time written into either of them would fail
    // here.
    EXPECT_EQ(ReadFile(first / name), ReadFile(second / name)) << name;
  }
}

TEST(RunDriver, ACatchmentWithoutAreaHasZeroBalanceTerms) {
  TempDir dir;
  std::vector<TElement> elements = Thalwegs(2);
  // Zero width makes the area zero, and with it the divisor of any depth over the catchment.
  for (auto& e : elements) e.Width = 0;
  auto catchment = MakeCatchment(30, 1, elements);
  auto event = MakeEvent({{0, 0}, {40, 10}});
  const auto result = RunOnce(*catchment, *event, dir.path());
  EXPECT_TRUE(result.sim->CompletedFlag);
  const TWaterBalance& wb = result.sim->WaterBalance;
  // A NaN from 0 / 0 compares unequal to 0.0, so these checks would catch an unguarded division as
  // well.
  EXPECT_EQ(wb.TotalRainfallDepth, 0.0);
  EXPECT_EQ(wb.BasinRunoff, 0.0);
  EXPECT_EQ(wb.BalanceError, 0.0);
}

TEST(RunDriver, AnElementProcedureThatFailsEndsTheRunWithItsTrace) {
  TempDir dir;
  std::vector<TElement> elements = Thalwegs(3);
  // Only the third element becomes a plane; the two thalwegs before it go through and write their
  // files first.
  elements[2].ElementKind = TElementKind::Plane;
  elements[2].UpperPlane = 9;  // no such element: the plane procedure raises an error
  auto catchment = MakeCatchment(30, 1, elements);
  auto event = MakeEvent({{0, 0}, {40, 10}});
  const auto result = RunOnce(*catchment, *event, dir.path());
  EXPECT_FALSE(result.sim->CompletedFlag);
  EXPECT_TRUE(result.sim->StopFlag);
  EXPECT_EQ(result.sim->Codes, std::vector<int>{1004});
  EXPECT_EQ(result.log.back(), "Application terminated\n----------------------");
  EXPECT_NE(std::find(result.log.begin(), result.log.end(), "ERROR in \"Plane(2)\" procedure"),
            result.log.end());
  // The elements before stay computed; no water balance and no end-of-run block.
  EXPECT_EQ(result.sim->Catchment.Arr_elements[1].ElementNo, 2);
  EXPECT_TRUE(std::filesystem::exists(dir / "element-2-hydsed.xls"));
  EXPECT_FALSE(std::filesystem::exists(dir / "element-3-hydsed.xls"));
  // The run ended before the water balance, so its terms keep their initial zero.
  EXPECT_EQ(result.sim->WaterBalance.BalanceTotal, 0.0);
}

TEST(RunDriver, TimeUnitCodeOutOfRangeStopsWithItsMessage) {
  TempDir dir;
  // The last argument is the time unit; codes 1 to 3 are valid, and 4 has the factor 0.
  auto catchment = MakeCatchment(30, 1, Thalwegs(1), 4);
  auto event = MakeEvent({{0, 0}, {40, 10}});
  const auto result = RunOnce(*catchment, *event, dir.path());
  EXPECT_FALSE(result.sim->CompletedFlag);
  EXPECT_EQ(result.sim->Codes, std::vector<int>{3003});
  // An assertion, not an expectation: with fewer than two entries, size() - 2 would wrap round and
  // index out of range.
  ASSERT_GE(result.log.size(), 2u);
  // The closing text is a single log entry with a newline inside it, so the message is the entry
  // just before the last.
  EXPECT_EQ(result.log[result.log.size() - 2], "ERROR: Simulation time units are out of range");
  EXPECT_EQ(result.log.back(), "Application terminated\n----------------------");
}

TEST(RunDriver, TwoRainfallPointsAtTheSameTimeStopTheForwardConversion) {
  TempDir dir;
  auto catchment = MakeCatchment(30, 1, Thalwegs(1));
  // The interval between the second and third points lasts 0 s but brings 1 mm, so its intensity
  // would be 1 mm divided by zero.
  auto event = MakeEvent({{0, 0}, {10, 5}, {10, 6}, {40, 10}});
  const auto result = RunOnce(*catchment, *event, dir.path());
  EXPECT_EQ(result.sim->Codes, std::vector<int>{1002});
  // Only the last three lines are compared. This ending differs from the one above: it has no
  // "Application terminated" entry after the message.
  const std::vector<std::string> tail(result.log.end() - 3, result.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"ERROR in \"ConvertUnits(1)\" procedure",
                                            "Floating point division by zero",
                                            "Simulation has been terminated."}));
}

}  // namespace
}  // namespace orvante
