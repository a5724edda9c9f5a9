// orvante compare and orvante calibrate as a user runs them: the printed and written fit of
// a hand-made hydrograph file, the message for a faulty observed file, and a calibration whose
// catchment file differs from the input only in the calibrated value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;

// A finished run of one element whose discharge at 1..4 min is 1.5, 2, 2.5 and 5 l/s.
void WriteRun(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "logfile.txt") << " Number of timesteps: 8\r\nPLANE NO. 1 DIAGNOSTIC "
                                        "INFORMATION\r\n";
  std::ofstream(dir / "element-1-hydsed.xls")
      << "#\tHydrograph for element: 1\r\n#\tContributing area: 100 m^2   0.01 ha\r\n"
         "0.00\t0\t0\t0\t0.00000000\t0\t0\r\n"
         "1.00\t0\t0\t0\t0.09000000\t0\t0\r\n"
         "2.00\t0\t0\t0\t0.12000000\t0\t0\r\n"
         "3.00\t0\t0\t0\t0.15000000\t0\t0\r\n"
         "4.00\t0\t0\t0\t0.30000000\t0\t0\r\n";
}

TEST(CompareCommand, PrintsAndWritesTheFitOfTheOutlet) {
  TempDir dir;
  WriteRun(dir / "run");
  std::ofstream(dir / "obs.csv") << "time_min,discharge_l_s\n1,1\n2,2\n3,3\n4,4\n";
  const auto result = RunCli({"compare", (dir / "run").string(), (dir / "obs.csv").string(), "-o",
                              (dir / "fit").string(), "--gnuplot", "/nonexistent/gnuplot"});
  // The image cannot be drawn without the plotter: status 1, the rest is written.
  EXPECT_EQ(result.Status, 1) << result.Err;
  EXPECT_NE(result.Err.find("/nonexistent/gnuplot"), std::string::npos) << result.Err;
  EXPECT_NE(result.Out.find("NSE            0.7\n"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("PBIAS          +10 %"), std::string::npos) << result.Out;
  const auto json = nlohmann::json::parse(ReadFile(dir / "fit" / "comparison-element-1.json"));
  // Hand-computed: o = 1 2 3 4, s = 1.5 2 2.5 5 (l/s).
  EXPECT_NEAR(json["series"][0]["nse"].get<double>(), 0.7, 1e-12);
  EXPECT_NEAR(json["series"][0]["kge"].get<double>(), 0.75676495713004, 1e-12);
  EXPECT_NEAR(json["series"][0]["pbias_percent"].get<double>(), 10.0, 1e-9);
  EXPECT_EQ(json["element"], 1);
  EXPECT_EQ(json["step_seconds"], 60.0);
  EXPECT_TRUE(json["soil_loss_kg"]["observed"].is_null());
}

TEST(CompareCommand, FaultyObservedFileIsNamedWithLineAndUnit) {
  TempDir dir;
  WriteRun(dir / "run");
  std::ofstream(dir / "obs.csv") << "time_min,discharge_l_x\n1,1\n";
  const auto result = RunCli({"compare", (dir / "run").string(), (dir / "obs.csv").string()});
  EXPECT_EQ(result.Status, 2);
  EXPECT_NE(result.Err.find("obs.csv:1: column 2 \"discharge_l_x\": unknown unit \"l_x\""),
            std::string::npos)
      << result.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "run" / "comparison-element-1.json"));
}

TEST(CalibrateCommand, WritesTheCatchmentWithOnlyTheCalibratedValueChanged) {
  TempDir dir;
  const std::string catchment =
      "Synthetic plane\r\n0 5 40 20 0.25 0 2 2 0 0\r\ntitles\r\n"
      "1 1 2 5 0 30 100 0 0.45 0.2 0.4 30 2.65 0.3 2.0 0.3 1 0 0 0 0 0 0 0 0.08 0.08 0.02 0.02 "
      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1.0 0.05 0 0\r\n";
  std::ofstream(dir / "plane.txt", std::ios::binary) << catchment;
  std::ofstream(dir / "rain.txt") << "0 0\n20 25\n40 25\n";
  std::ofstream(dir / "obs.csv") << "total_runoff_m3\n0.2\n";
  const std::vector<std::string> arguments = {"calibrate",
                                              (dir / "plane.txt").string(),
                                              (dir / "rain.txt").string(),
                                              (dir / "obs.csv").string(),
                                              "--param",
                                              "SatConductivity:1:60",
                                              "--objective",
                                              "volume",
                                              "--max-runs",
                                              "12"};

  auto refused = arguments;
  refused.insert(refused.end(), {"-o", dir.path().string()});
  const auto overwrite = RunCli(refused);
  EXPECT_EQ(overwrite.Status, 2);
  EXPECT_NE(overwrite.Err.find("would overwrite the input"), std::string::npos) << overwrite.Err;
  EXPECT_EQ(ReadFile(dir / "plane.txt"), catchment);

  auto run = arguments;
  run.insert(run.end(), {"-o", (dir / "out").string()});
  const auto result = RunCli(run);
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_NE(result.Err.find("[12/12]"), std::string::npos) << result.Err;
  const auto report = nlohmann::json::parse(ReadFile(dir / "out" / "calibration.json"));
  const double value = report["parameters"][0]["value"].get<double>();
  EXPECT_LT(std::abs(report["fit"]["runoff_volume_m3"]["error_percent"].get<double>()), 5.0);
  EXPECT_EQ(report["runs"], 13);
  std::ostringstream text;
  text << " " << std::setprecision(6) << value << " 100 ";
  std::string expected = catchment;
  expected.replace(expected.find(" 30 100 "), 8, text.str());
  EXPECT_EQ(ReadFile(dir / "out" / "plane.txt"), expected);
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "calibration-runs.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "calibration.png"));
}

}  // namespace
}  // namespace orvante
