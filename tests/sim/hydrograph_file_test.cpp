// The hydrograph file and the hydrology summary of one element, on step series set by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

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

// Calls WriteHydrograph on a simulation whose step series are filled by hand, then checks the text
// of the written file and the CurrentSummary that the call leaves. SetUp builds a catchment of one
// plane, runs InitialiseData and fills CurrentElement; each test then calls SetSteps before
// writing, because the rows come from StepCount, StepTime and OutletDischarge. The output goes to
// the fixture's own temporary folder, so the tests share no files.
class Hydrograph : public ::testing::Test {
 protected:
  void SetUp() override {
    catchment = MakeCatchment(60, 1, {MakeElement(7, TElementKind::Plane, 100, 125)});
    // 0-10 min: 6 mm (36 mm/h), 10-60 min: 5 mm more (6 mm/h)
    event = MakeEvent({{0, 0}, {10, 6}, {60, 11}});
    sim = std::make_unique<RecordingSimulation>(*catchment, *event, log);
    sim->OutputDirectory = dir.path();
    sim->InitialiseData();
    sim->CurrentElement = sim->Catchment.Arr_elements[0];
    // 12500 is 100 * 125, the two dimensions given to MakeElement. With this area a discharge q in
    // m^3/s becomes 3.6e6 * q / 12500 = 288 * q mm/h of runoff.
    sim->CurrentElement.ContributingArea = 12500.0;
  }
  // Steps of one minute with the given discharges [m^3/s].
  void SetSteps(const std::vector<double>& discharges) {
    sim->StepCount = static_cast<int>(discharges.size());
    for (int j = 1; j <= sim->StepCount; ++j) {
      // Steps count from 1 and the vector from 0, so discharges[0] belongs to the step that ends
      // at 60 s, printed as 1.00 min.
      sim->StepTime[j] = 60.0 * j;
      sim->OutletDischarge[j] = discharges[j - 1];
    }
  }
  // The order matters: log needs dir, and sim comes last so that it is destroyed before the log,
  // catchment and event it was given.
  TempDir dir;
  TLogFile log{dir / "logfile.txt"};
  std::unique_ptr<TCatchment> catchment;
  std::unique_ptr<TEvent> event;
  std::unique_ptr<RecordingSimulation> sim;
};

TEST_F(Hydrograph, FileByteForByte) {
  SetSteps({0.0, 0.0125, 0.025});
  sim->StepInfiltration[2] = 12.5;
  sim->StepTable[3].Concentration = 0.002;
  // The summary gives this depth in mm: 0.0105 * 1000 = 10.5.
  sim->CurrentElement.NetRainDepth = 0.0105;
  sim->WriteHydrograph(2.65);
  const std::string expected =
      "#\tORVANTE 2010 " + std::string(79, '-') +
      " Plotting file GNUPLOT 4.2 compatible\r\n"
      "#\tHydrograph for element: 7\r\n"
      "#\t--------------------------------\r\n"
      "#\tContributing area: 12500 m^2   1.25 ha\r\n"
      "#\r\n"
      "#\tTime(min)\tRain(mm/h)\tInfiltration(mm/h)\tRunoff(mm/h)\tDischarge(m^3/min)\t"
      "Sediment Coc.(m^3/m^3)\tSediment disch.(kg/min)\r\n"
      // runoff 3.6e6 * 0.0125 / 12500 = 3.6 mm/h; sediment 60 * 0.025 * 1000 * 0.002 * 2.65
      "1.00\t36.00000000\t0.00000000\t0.00000000\t0.00000000\t0.00000000\t0.00000000\r\n"
      "2.00\t36.00000000\t12.50000000\t3.60000000\t0.75000000\t0.00000000\t0.00000000\r\n"
      "3.00\t36.00000000\t0.00000000\t7.20000000\t1.50000000\t0.00200000\t7.95000000\r\n";
  EXPECT_EQ(ReadFile(dir / "element-7-hydsed.xls"), expected);
  const TElementSummary& s = sim->CurrentSummary;
  // The discharges add up to 0.0375 m^3/s, held for 60 s each: 2.25 m^3.
  EXPECT_DOUBLE_EQ(s.TotalRunoffVolume, 60.0 * 0.0375);
  EXPECT_DOUBLE_EQ(s.NetRainfall, 10.5);
  EXPECT_EQ(s.TimeToRunoff, 2.0);
  EXPECT_EQ(s.RunoffDuration, 1.0);  // still running at the last row: 3 - 2
  EXPECT_EQ(s.TimeToPeakFlow, 3.0);
  EXPECT_DOUBLE_EQ(s.PeakSedimentDischarge, 7.95);
}

TEST_F(Hydrograph, RunoffFrom12To47MinutesAndTheFirstOfTwoEqualPeaks) {
  std::vector<double> q(60, 0.0);
  // Minutes 12 to 46 carry flow. The row at 47 min is the first dry one and ends the runoff, hence
  // a duration of 47 - 12 = 35.
  for (int minute = 12; minute < 47; ++minute) q[minute - 1] = 0.001;
  q[19] = q[29] = 0.004;  // equal peaks at 20 and 30 min
  SetSteps(q);
  sim->WriteHydrograph(2.65);
  const TElementSummary& s = sim->CurrentSummary;
  EXPECT_EQ(s.TimeToRunoff, 12.0);
  EXPECT_EQ(s.RunoffDuration, 35.0);
  // A later equal flow does not move the peak; only a larger one would.
  EXPECT_EQ(s.TimeToPeakFlow, 20.0);
  EXPECT_DOUBLE_EQ(s.PeakFlowRate, 3600000.0 * 0.004 / 12500.0);
}

TEST_F(Hydrograph, NoRunoffLeavesTheSummaryAtZero) {
  SetSteps(std::vector<double>(5, 0.0));
  sim->WriteHydrograph(2.65);
  const TElementSummary& s = sim->CurrentSummary;
  EXPECT_EQ(s.TimeToRunoff + s.RunoffDuration + s.PeakFlowRate + s.TimeToPeakFlow, 0.0);
}

TEST_F(Hydrograph, NoContributingAreaGivesAZeroRunoffColumn) {
  // Runoff depth divides by this area. At zero the runoff column must read 0, while the discharge
  // column still shows 60 * 0.5 = 30 m^3/min.
  sim->CurrentElement.ContributingArea = 0.0;
  SetSteps({0.5});
  sim->WriteHydrograph(2.65);
  const auto lines = ReadLines(dir / "element-7-hydsed.xls");
  EXPECT_EQ(lines[3], "#\tContributing area: 0 m^2   0 ha");
  EXPECT_EQ(lines[6],
            "1.00\t36.00000000\t0.00000000\t0.00000000\t30.00000000\t0.00000000\t"
            "0.00000000");
  EXPECT_TRUE(sim->Codes.empty());
}

TEST_F(Hydrograph, RainColumnFollowsTheRainfallIntervals) {
  std::vector<double> q(12, 0.0);
  SetSteps(q);
  sim->WriteHydrograph(2.65);
  const auto lines = ReadLines(dir / "element-7-hydsed.xls");
  // Six header lines come first, so the row of minute m is lines[6 + m - 1]. A step that ends
  // exactly on a breakpoint still takes the intensity of the interval before it.
  EXPECT_EQ(lines[6 + 9].substr(0, 17), "10.00\t36.00000000");  // 10 min: still the first
  EXPECT_EQ(lines[6 + 10].substr(0, 16), "11.00\t6.00000000");  // then 6 mm/h
}

TEST_F(Hydrograph, ASecondWriteOverwritesTheFile) {
  SetSteps({0.1, 0.2});
  sim->WriteHydrograph(2.65);
  SetSteps({0.1});
  sim->WriteHydrograph(2.65);
  // Six header lines and one row; a row left over from the longer first file would make eight.
  EXPECT_EQ(ReadLines(dir / "element-7-hydsed.xls").size(), 7u);
}

// A file that cannot be written names itself and the system's reason; a link planted under its
// name is refused, and its target is neither created nor overwritten.
TEST_F(Hydrograph, AFileThatCannotBeWrittenGivesTheSystemsReason) {
  SetSteps({0.1});
  std::ofstream(dir / "target") << "kept";
  std::filesystem::create_symlink(dir / "target", dir / "element-7-hydsed.xls");
  std::filesystem::create_directory(dir / "linked");
  // This link points to a file that does not exist, so following it would create "new"; the link
  // above would overwrite "target" instead.
  std::filesystem::create_symlink(dir / "linked" / "new", dir / "linked" / "element-7-hydsed.xls");
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {dir / "missing", "No such file or directory"},
      {dir.path(), "Too many levels of symbolic links"},
      {dir / "linked", "Too many levels of symbolic links"},
  };
  for (const auto& [folder, reason] : cases) {
    sim->OutputDirectory = folder;
    try {
      sim->WriteHydrograph(2.65);
      // ADD_FAILURE does not leave the test, so the remaining folders are still tried.
      ADD_FAILURE() << "no error in " << folder;
    } catch (const EInOutError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot write " + (folder / "element-7-hydsed.xls").string() + ": " + reason);
    }
  }
  EXPECT_EQ(ReadFile(dir / "target"), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir / "linked" / "new"));
}

}  // namespace
}  // namespace orvante
