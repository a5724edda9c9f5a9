// The engine entry point: a run without files gives what a run with files writes, a stop
// request ends a run as stopped, and runs on several threads at once do not disturb each other.
#include "sim/model_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "data/readers.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadLines;
using testing::TempDir;

struct ExampleInputs {
  std::unique_ptr<TCatchment> Catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();
  ExampleInputs() {
    ReadCatchment(*Catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
    ReadRainfall(*Event, ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt");
  }
};

void ExpectSameResults(const TRunResult& a, const TRunResult& b) {
  ASSERT_EQ(a.Elements.size(), b.Elements.size());
  EXPECT_EQ(a.WaterBalance.BalanceError, b.WaterBalance.BalanceError);
  EXPECT_EQ(a.WaterBalance.BasinRunoff, b.WaterBalance.BasinRunoff);
  for (std::size_t e = 0; e < a.Elements.size(); ++e) {
    ASSERT_EQ(a.Elements[e].Rows.size(), b.Elements[e].Rows.size());
    for (std::size_t j = 0; j < a.Elements[e].Rows.size(); ++j) {
      EXPECT_EQ(a.Elements[e].Rows[j].Discharge, b.Elements[e].Rows[j].Discharge);
      EXPECT_EQ(a.Elements[e].Rows[j].Concentration, b.Elements[e].Rows[j].Concentration);
    }
  }
}

TEST(ModelRun, InMemoryRunEqualsTheRunWithFilesAndWritesNothing) {
  ExampleInputs inputs;
  TempDir dir;
  TRunOptions withFiles;
  withFiles.OutputDirectory = dir.path() / "run";
  const TRunResult onDisk = RunModel(*inputs.Catchment, *inputs.Event, withFiles);
  const TRunResult inMemory = RunModel(*inputs.Catchment, *inputs.Event);

  ASSERT_TRUE(onDisk.Normal);
  ASSERT_TRUE(inMemory.Normal);
  EXPECT_TRUE(inMemory.LogPath.empty());
  EXPECT_EQ(inMemory.LogLines, ReadLines(onDisk.LogPath));
  EXPECT_EQ(inMemory.LogLines, onDisk.LogLines);
  ExpectSameResults(inMemory, onDisk);

  // One result per computed element, in file order, the outlet last; each hydrograph file
  // holds a header of six lines and one line per row of the element's result.
  ASSERT_EQ(inMemory.Elements.size(),
            static_cast<std::size_t>(inputs.Catchment->TCatchmentRec.ElementCount));
  EXPECT_EQ(inMemory.Elements.back().ElementNo, 7);
  for (const TElementResult& element : onDisk.Elements) {
    const auto path = withFiles.OutputDirectory /
                      ("element-" + std::to_string(element.ElementNo) + "-hydsed.xls");
    EXPECT_EQ(ReadLines(path).size(), element.Rows.size() + 6) << path;
  }
  // The outlet's rows integrate to the catchment runoff volume.
  double volume = 0.0;
  const double step = 60.0 * (inputs.Catchment->TCatchmentRec.TimeStep);  // minutes to s
  for (const TStepRow& row : inMemory.Elements.back().Rows) volume += step * row.Discharge;
  EXPECT_NEAR(volume, inMemory.WaterBalance.OutletVolume, 1e-9 * volume);
}

TEST(ModelRun, StopRequestEndsTheRunAsStopped) {
  ExampleInputs inputs;
  std::atomic<bool> stop{true};
  TRunOptions options;
  options.StopRequested = &stop;
  const TRunResult result = RunModel(*inputs.Catchment, *inputs.Event, options);
  EXPECT_FALSE(result.Normal);
  EXPECT_TRUE(result.Stopped);
  EXPECT_TRUE(result.Elements.empty());
  EXPECT_EQ(result.LogLines.back(), AnomalyClosingLine);
}

TEST(ModelRun, RunsOnTwoThreadsAtOnceGiveTheResultsOfOneRun) {
  ExampleInputs inputs;
  const TRunResult alone = RunModel(*inputs.Catchment, *inputs.Event);
  TRunResult first, second;
  std::thread a([&] { first = RunModel(*inputs.Catchment, *inputs.Event); });
  std::thread b([&] { second = RunModel(*inputs.Catchment, *inputs.Event); });
  a.join();
  b.join();
  ExpectSameResults(first, alone);
  ExpectSameResults(second, alone);
}

TEST(ModelRun, LastErrorLinesStartAtTheLastErrorLine) {
  const std::vector<std::string> log = {"header", "ERROR one", "x", "ERROR two", "y", "closing"};
  EXPECT_EQ(LastErrorLines(log), (std::vector<std::string>{"ERROR two", "y", "closing"}));
}

}  // namespace
}  // namespace orvante
