// What the desktop program shows of a run, checked against what the run wrote and what the
// command line prints: the summary lines, the results rows, the catchment diagram's layout.
#include "app/run_results.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/catchment_diagram.h"
#include "data/readers.h"
#include "services/run_into_folder.h"
#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::TempDir;

const std::filesystem::path Examples =
    std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples" / "stress";

// The example catchment run into dir.
TRunResult RunExample(const std::filesystem::path& dir) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  ReadCatchment(*catchment, (Examples / "catchment.txt").string());
  ReadRainfall(*event, (Examples / "rainfall.txt").string());
  return RunIntoFolder(*catchment, *event, dir, {}).Result;
}

// The data rows of a hydrograph file: time (min) and discharge (m^3/min) columns.
std::vector<std::pair<double, double>> FileDischarges(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::pair<double, double>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cells(line);
    double time = 0, rain = 0, infiltration = 0, runoff = 0, discharge = 0;
    cells >> time >> rain >> infiltration >> runoff >> discharge;
    rows.emplace_back(time, discharge);
  }
  return rows;
}

class RunResultsTest : public ::testing::Test {
 protected:
  TempDir Dir;
  TRunResult Result = RunExample(Dir.path());
};

// The balance lines are the command line's, character for character.
TEST_F(RunResultsTest, SummaryShowsWhatTheCommandLinePrints) {
  ASSERT_TRUE(Result.Normal);
  const std::vector<std::string> lines = RunSummaryLines(Result, Dir.path());
  const auto cli =
      testing::RunCli({"run", (Examples / "catchment.txt").string(),
                       (Examples / "rainfall.txt").string(), "-o", (Dir / "cli").string()});
  ASSERT_EQ(cli.Status, 0) << cli.Err;
  std::string balance;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) balance += lines[i] + "\n";
  EXPECT_NE(cli.Out.find(balance), std::string::npos) << balance << "\nnot in\n" << cli.Out;
  EXPECT_EQ(lines[0], "ORVANTE 2010: simulation terminated NORMALLY");
  // The outlet is channel 7; 3471.4 kg over its 13,600 m^2 are 2.552 t/ha.
  EXPECT_EQ(lines.back().rfind("Sediment yield at the outlet (element 7): ", 0), 0u)
      << lines.back();
  EXPECT_NE(lines.back().find(" kg, 2.55"), std::string::npos) << lines.back();
}

// Each row against the element's hydrograph file and log: the peak is the file's largest
// discharge at its time, the runoff depth the volume over the contributing area, a plane's
// balance error its summary's, which its log block prints to ten significant digits.
TEST_F(RunResultsTest, RowsAgreeWithTheFilesTheRunWrote) {
  const std::vector<TElementRow> rows = ElementRows(Result);
  ASSERT_EQ(rows.size(), 7u);
  for (const TElementRow& row : rows) {
    SCOPED_TRACE(row.ElementNo);
    const auto file =
        FileDischarges(Dir / ("element-" + std::to_string(row.ElementNo) + "-hydsed.xls"));
    ASSERT_FALSE(file.empty());
    std::pair<double, double> peak{0.0, 0.0};
    for (const auto& step : file) {
      if (step.second > peak.second) peak = step;
    }
    EXPECT_NEAR(row.PeakDischarge, peak.second, 5e-9);  // the file has 8 decimals
    EXPECT_DOUBLE_EQ(row.PeakTime, peak.first);
    EXPECT_LT(std::abs(row.BalanceError), 5.0);
  }
  EXPECT_EQ(rows[3].Kind, TElementKind::Channel);
  EXPECT_EQ(rows[6].Kind, TElementKind::Channel);
  EXPECT_DOUBLE_EQ(rows[0].Area, 60.0 * 30.0);  // plane 1: 60 m wide, 30 m long
  const TElementResult& outlet = Result.Elements.back();
  EXPECT_DOUBLE_EQ(rows[6].RunoffDepth,
                   outlet.Summary.TotalRunoffVolume / outlet.ContributingArea * 1000.0);
  EXPECT_DOUBLE_EQ(rows[6].SedimentYield,
                   outlet.Summary.SedimentYield / 1000.0 / (outlet.ContributingArea / 10000.0));
  // Plane 1's balance error as its log block writes it.
  std::string firstError;
  for (std::size_t i = 0; i + 1 < Result.LogLines.size() && firstError.empty(); ++i) {
    if (Result.LogLines[i].rfind("ERROR\t", 0) == 0) firstError = Result.LogLines[i].substr(6);
  }
  ASSERT_FALSE(firstError.empty());
  EXPECT_EQ(rows[0].BalanceError, Result.Elements[0].Summary.BalanceErrorPercent);
  EXPECT_NEAR(rows[0].BalanceError, std::stod(firstError),
              5e-10 * std::abs(std::stod(firstError)) + 1e-12);
}

TEST_F(RunResultsTest, AnAnomalyShowsWhereTheLogIsAndItsErrorLines) {
  Result.Normal = false;
  Result.LogPath = Dir / "failed-run" / "logfile.txt";
  Result.ErrorLines = {"ERROR in \"Channel\" procedure", "Simulation has been terminated."};
  const std::vector<std::string> lines = RunSummaryLines(Result, Dir.path());
  EXPECT_EQ(lines, (std::vector<std::string>{"ORVANTE 2010: simulation terminated with ANOMALY",
                                             "Log: " + Result.LogPath.string(),
                                             "ERROR in \"Channel\" procedure",
                                             "Simulation has been terminated."}));
}

// The example: plane 1 drains into plane 2, planes 2 and 3 into the sides of channel 4,
// channel 4 into the head of channel 7 and planes 5 and 6 into its sides.
TEST(CatchmentDiagram, TreeFlowsIntoTheOutletOnTheRight) {
  TCatchment catchment;
  ReadCatchment(catchment, (Examples / "catchment.txt").string());
  const TCatchmentDiagram diagram = LayOutCatchment(catchment);
  ASSERT_EQ(diagram.Nodes.size(), 7u);
  EXPECT_EQ(diagram.Columns, 4);
  const std::vector<int> columns = {0, 1, 1, 2, 2, 2, 3};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(diagram.Nodes[i].ElementNo, static_cast<int>(i) + 1);
    EXPECT_EQ(diagram.Nodes[i].Column, columns[i]) << "element " << i + 1;
    EXPECT_EQ(diagram.Nodes[i].Outlet, i == 6);
  }
  std::vector<std::pair<int, int>> links;
  for (const TDiagramLink& link : diagram.Links) links.emplace_back(link.From, link.To);
  // Field order: left plane, upper plane and channels, right plane.
  EXPECT_EQ(links,
            (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}, {1, 3}, {5, 6}, {3, 6}, {4, 6}}));
  // Each receiver sits between the elements that drain into it.
  EXPECT_DOUBLE_EQ(diagram.Nodes[3].Row, (diagram.Nodes[1].Row + diagram.Nodes[2].Row) / 2);
  EXPECT_EQ(diagram.Rows, 4);  // four elements with no contributor: 1, 3, 5, 6
}

// References that go round in a loop, or name no element, still give one node per element.
TEST(CatchmentDiagram, LoopsAndMissingNumbersAreDrawnOnce) {
  TCatchment catchment;
  catchment.StoredElementCount = catchment.TCatchmentRec.ElementCount = 3;
  for (int i = 0; i < 3; ++i)
    catchment.Arr_elements[i].ElementNo = catchment.Arr_elements[i].InputElementNo = 10 * (i + 1);
  catchment.Arr_elements[0].UpperPlane = 20;
  catchment.Arr_elements[1].UpperPlane = 10;
  catchment.Arr_elements[2].LeftPlane = 99;
  const TCatchmentDiagram diagram = LayOutCatchment(catchment);
  ASSERT_EQ(diagram.Nodes.size(), 3u);
  EXPECT_EQ(diagram.Links.size(), 2u);
  EXPECT_TRUE(diagram.Nodes[2].Outlet);
  EXPECT_EQ(diagram.Nodes[2].Column, diagram.Columns - 1);
}

}  // namespace
}  // namespace orvante
