// orvante run as a user runs it: exit status, the outcome on standard output, the log's error
// lines on standard error after an anomaly, and the log itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "base/sha256.h"
#include "cli/cli_catchments.h"
#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::CircularCatchment;
using testing::CoarseGrainedPlanes;
using testing::Example;
using testing::Fixture;
using testing::ReadLines;
using testing::RunCli;
using testing::TempDir;

// A copy of the example catchment with its header line replaced.
std::string CatchmentWithHeader(const TempDir& dir, const std::string& header) {
  std::ifstream in(Example("planes-only/catchment.txt"));
  std::ofstream out(dir / "catchment.txt");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) out << (n == 2 ? header : line) << "\n";
  return (dir / "catchment.txt").string();
}

TEST(RunCommand, ThePlaneExampleRunsNormally) {
  TempDir dir;
  const auto run = RunCli({"run", Example("planes-only/catchment.txt"), Example("rainfall.txt"),
                           "--output", (dir / "out").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("terminated NORMALLY"), std::string::npos);
  EXPECT_NE(run.Out.find("balance error"), std::string::npos);
  const auto log = ReadLines(dir / "out" / "logfile.txt");
  EXPECT_EQ(log.front(), "--- ORVANTE 2010 -- logfile  ");
  EXPECT_EQ(log.back(), " ORVANTE 2010 : simulation terminated NORMALLY !");
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "element-1-hydsed.xls"));
}

// A plane whose water balance misses by 7.25 % at its 30 s step (tests/fixtures/balance): the run
// ends normally and says so in the log, the printed summary, summary.json and on standard
// error.
TEST(RunCommand, AnElementBalanceErrorAboveOnePerCentIsReportedInFourPlaces) {
  TempDir dir;
  const auto run = RunCli({"run", Fixture("balance/catchment.txt"), Fixture("balance/rainfall.txt"),
                           "--output", (dir / "out").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(
      run.Out.find("Element water balance errors above 1 % of the inflow:\n  element 1  -7.2"),
      std::string::npos)
      << run.Out;
  EXPECT_NE(run.Err.find("warning: the water balance of element 1 misses by -7.2"),
            std::string::npos)
      << run.Err;
  const auto log = ReadLines(dir / "out" / "logfile.txt");
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.rfind("WARNING: Element 1: water balance error -7.2", 0) ==
                                   0;
                          }),
            1);
  const auto summary = nlohmann::json::parse(testing::Slurp(dir / "out" / "summary.json"));
  ASSERT_EQ(summary["balance_alarms"].size(), 1u) << summary["balance_alarms"];
  EXPECT_EQ(summary["balance_alarms"][0]["element"], 1);
  EXPECT_NEAR(summary["balance_alarms"][0]["error"]["value"].get<double>(), -7.252, 0.001);
  // A normal run of the example has none anywhere.
  const auto example = RunCli({"run", Example("catchment.txt"), Example("rainfall.txt"), "--output",
                               (dir / "example").string()});
  ASSERT_EQ(example.Status, 0) << example.Err;
  EXPECT_EQ(example.Err.find("water balance"), std::string::npos) << example.Err;
  EXPECT_EQ(example.Out.find("Element water balance errors"), std::string::npos);
  EXPECT_TRUE(
      nlohmann::json::parse(testing::Slurp(dir / "example" / "summary.json"))["balance_alarms"]
          .empty());
}

TEST(RunCommand, PrintsTheSedimentTheConcentrationCapRemovedAndWarnsAboveOnePerCent) {
  TempDir dir;
  const auto run = RunCli({"run", Example("planes-only/catchment.txt"), Example("rainfall.txt"),
                           "--output", (dir / "out").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The rills of planes 2 and 3 run at the cap; plane 1 (sheet flow) never reaches it.
  EXPECT_NE(run.Out.find("Sediment removed by the concentration cap (kg):\n  element 2     1"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  element 3     1"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("  element 1 "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("warning: the concentration cap removed "), std::string::npos);
  EXPECT_NE(run.Out.find(" kg of sediment in element 2, "), std::string::npos) << run.Out;
  // The log keeps its lines: it says nothing of the cap.
  for (const auto& line : ReadLines(dir / "out" / "logfile.txt")) {
    EXPECT_EQ(line.find("concentration cap"), std::string::npos) << line;
  }
}

TEST(RunCommand, KeepFilledRillsLetsARunWithAFilledRillGoOn) {
  TempDir dir;
  const auto catchment = CoarseGrainedPlanes(dir);
  const auto stopped =
      RunCli({"run", catchment, Example("rainfall.txt"), "--output", (dir / "a").string()});
  EXPECT_EQ(stopped.Status, 1);
  EXPECT_NE(stopped.Err.find("ERROR: Excess rill fill in 'RillWidth' procedure"), std::string::npos)
      << stopped.Err;
  const auto kept = RunCli({"run", catchment, Example("rainfall.txt"), "--output",
                            (dir / "b").string(), "--keep-filled-rills"});
  ASSERT_EQ(kept.Status, 0) << kept.Err;
  const auto log = ReadLines(dir / "b" / "logfile.txt");
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) {
                            return l.rfind("WARNING: Element 2: deposition filled the rill", 0) ==
                                   0;
                          }),
            1);
}

// With --no-check the model runs on the raw input: the run itself stops on the time unit code.
TEST(RunCommand, ATimeUnitCodeOutOfRangeEndsWithAnAnomaly) {
  TempDir dir;
  const auto catchment = CatchmentWithHeader(dir, "0 40 120 18 0.25 0 4 2 0 0");
  const auto run = RunCli({"run", catchment, Example("rainfall.txt"), "--output",
                           (dir / "out").string(), "--no-check"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("ERROR: Simulation time units are out of range"), std::string::npos);
  const auto log = ReadLines(dir / "out" / "logfile.txt");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "ERROR: Simulation time units are out of range");
  EXPECT_EQ(log[log.size() - 2], "Application terminated\n----------------------");
  EXPECT_EQ(log.back(), "ORVANTE 2010 :  simulation terminated with ANOMALY !");
}

TEST(RunCommand, TwoRainfallPointsAtTheSameTimeShowTheConversionTrace) {
  TempDir dir;
  std::ofstream(dir / "rain.txt") << "0 0\n10 5\n10 6\n130 20\n";
  const auto run = RunCli({"run", Example("planes-only/catchment.txt"), (dir / "rain.txt").string(),
                           "--output", (dir / "out").string(), "--no-check"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("ERROR in \"ConvertUnits(1)\" procedure"), std::string::npos);
}

TEST(RunCommand, UnusableArgumentsAndInputsExitWith2) {
  TempDir dir;
  EXPECT_EQ(RunCli({"run", Example("catchment.txt")}).Status, 2);  // no rainfall file
  const auto missing = RunCli({"run", (dir / "none.txt").string(), Example("rainfall.txt"),
                               "--output", (dir / "out").string()});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_NE(missing.Err.find("none.txt"), std::string::npos);
  const auto zeroStep = CatchmentWithHeader(dir, "0 40 120 18 0 0 2 2 0 0");
  const auto run = RunCli(
      {"run", zeroStep, Example("rainfall.txt"), "--output", (dir / "out").string(), "--no-check"});
  EXPECT_EQ(run.Status, 1);  // the log says why the run could not start
  EXPECT_NE(run.Err.find("Cannot start the run: no number of time steps from SimulationTime 120 "
                         "and TimeStep 0"),
            std::string::npos)
      << run.Err;
}

// The input check refuses before anything is written, naming file, line, element and field,
// and prints the warnings first; --no-check runs the model on the same input.
TEST(RunCommand, TheInputCheckRefusesBeforeAnyOutput) {
  TempDir dir;
  const std::string catchment = CircularCatchment(dir);
  const auto refused =
      RunCli({"run", catchment, Example("rainfall.txt"), "--output", (dir / "out").string()});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find("orvante run: " + catchment +
                             ":10: element 7 (row 7), UpperChannel1 4: contributors form a circle"),
            std::string::npos)
      << refused.Err;
  EXPECT_NE(refused.Err.find("nothing was run; --no-check runs the model"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));

  const auto raw = RunCli({"run", catchment, Example("rainfall.txt"), "--output",
                           (dir / "out").string(), "--no-check"});
  EXPECT_EQ(raw.Status, 1);
  EXPECT_NE(raw.Out.find("ANOMALY"), std::string::npos);
}

// The reproducers of runs that ended NORMALLY with nothing meaningful in them: a TimeStep that
// asks for 12 million steps (gigabytes), a SimulationTime shorter than one step, a rainfall
// that starts after the simulated time. `orvante run` refuses each before it writes anything,
// and `orvante inspect` lists the same refusal.
TEST(RunCommand, RunsWithoutAMeaningfulResultAreRefusedAndInspectShowsWhy) {
  struct Case {
    const char* Name;
    const char* Header;  // of the plane example: SimulationTime 120, TimeStep 0.25 (minutes)
    const char* Rain;    // the rainfall's lines; empty: the example's
    const char* Refusal;
  };
  const Case cases[] = {
      {"twelve million steps", "0 40 120 18 0.00001 0 2 2 0 0", "",
       "header, SimulationTime 120 and TimeStep 1E-5 give 12000003 time steps"},
      {"shorter than a step", "0 40 1e-9 18 0.25 0 2 2 0 0", "",
       "header, SimulationTime 1E-9 is shorter than one TimeStep 0.25"},
      {"rain after the window", "0 40 60 18 0.25 0 2 2 0 0", "0 0\n100 0\n110 12\n175 20\n",
       "rain.txt:2: the rainfall starts at time 100, at or after the end of the simulated "
       "window (SimulationTime 60)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string catchment = CatchmentWithHeader(dir, c.Header);
    std::string rainfall = Example("rainfall.txt");
    if (*c.Rain != '\0') {
      rainfall = (dir / "rain.txt").string();
      std::ofstream(rainfall) << c.Rain;
    }
    const auto run = RunCli({"run", catchment, rainfall, "--output", (dir / "out").string()});
    EXPECT_EQ(run.Status, 2) << c.Name << "\n" << run.Err;
    EXPECT_NE(run.Err.find(c.Refusal), std::string::npos) << c.Name << "\n" << run.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.Name;
    const auto inspect = RunCli({"inspect", catchment, rainfall});
    EXPECT_EQ(inspect.Status, 2) << c.Name;
    EXPECT_NE(inspect.Out.find(c.Refusal), std::string::npos) << c.Name << "\n" << inspect.Out;
  }
}

// Blanks around an input file's name: the reader reads the file without them, and the
// summary's fingerprint is that of the same file, so the run is kept.
TEST(RunCommand, BlanksAroundAnInputNameNameTheFileTheReaderRead) {
  TempDir dir;
  const std::string catchment = Example("planes-only/catchment.txt");
  const auto run = RunCli({"run", "  " + catchment + " ", "\t" + Example("rainfall.txt"),
                           "--output", (dir / "out").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto summary = nlohmann::json::parse(testing::ReadFile(dir / "out" / "summary.json"));
  EXPECT_EQ(summary["inputs"][0]["path"], catchment);
  EXPECT_EQ(summary["inputs"][0]["sha256"], Sha256OfFile(catchment));
}

}  // namespace
}  // namespace orvante
