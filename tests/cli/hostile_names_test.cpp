// Every command that writes a gnuplot script (plot, compare, calibrate, ensemble), with its input
// files and output folders named by each hostile name: the script parses, gnuplot draws the
// image, and nothing the names ask for runs (the marker file is never created).
#include "support/hostile_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/visible_text.h"
#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::RunCli;
using testing::TempDir;

// A 5 m plane under 75 mm/h for 20 minutes, then 20 dry minutes: a run of a few milliseconds.
constexpr const char* PlaneCatchment =
    "Synthetic plane\r\n0 5 40 20 0.25 0 2 2 0 0\r\ntitles\r\n"
    "1 1 2 5 0 30 100 0 0.45 0.2 0.4 30 2.65 0.3 2.0 0.3 1 0 0 0 0 0 0 0 0.08 0.08 0.02 0.02 "
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1.0 0.05 0 0\r\n";

class HostileNames : public ::testing::Test {
 protected:
  HostileNames() {
    ::setenv("ORVANTE_MARKER", Marker.c_str(), 1);
    std::ofstream(Dir / "plane.txt", std::ios::binary) << PlaneCatchment;
    std::ofstream(Dir / "rain.txt") << "0 0\n20 25\n40 25\n";
    std::ofstream(Dir / "design.json")
        << R"({"parameters": [{"column": "SatConductivity", "multiplier": true,
               "distribution": "uniform", "min": 0.5, "max": 2}]})";
    if (!fs::exists("/usr/bin/gnuplot")) NoGnuplot = true;
  }

  // A folder named `name` under `parent` holding a finished run of one element.
  fs::path RunFolder(const std::string& parent, const std::string& name) const {
    const fs::path folder = Dir / parent / name;
    fs::create_directories(folder);
    std::ofstream(folder / "logfile.txt") << " Number of timesteps: 8\r\n";
    std::ofstream(folder / "element-1-hydsed.xls")
        << "#\tHydrograph for element: 1\r\n#\tContributing area: 100 m^2   0.01 ha\r\n"
           "0.00\t0\t0\t0\t0.00000000\t0\t0\r\n"
           "1.00\t0\t0\t0\t0.09000000\t0\t0\r\n"
           "2.00\t0\t0\t0\t0.12000000\t0\t0\r\n";
    return folder;
  }

  // An observed outlet volume in a file named `name` + ".csv" under `parent`.
  fs::path ObservedFile(const std::string& parent, const std::string& name) const {
    fs::create_directories(Dir / parent);
    const fs::path path = Dir / parent / (name + ".csv");
    std::ofstream(path) << "total_runoff_m3\n0.2\n";
    return path;
  }

  // Runs the command and expects status 0, the image drawn and no marker.
  void ExpectDrawn(const std::vector<std::string>& arguments, const fs::path& image) const {
    const auto result = RunCli(arguments);
    EXPECT_EQ(result.Status, 0) << VisibleText(result.Err);
    std::ifstream file(image, std::ios::binary);
    std::string start(8, '\0');
    file.read(start.data(), 8);
    EXPECT_EQ(start, "\x89PNG\r\n\x1a\n") << VisibleText(image.string());
    EXPECT_FALSE(fs::exists(Marker));
  }

  TempDir Dir;
  fs::path Marker = Dir / "marker";
  bool NoGnuplot = false;
};

TEST_F(HostileNames, Plot) {
  if (NoGnuplot) GTEST_SKIP() << "gnuplot is not installed";
  for (const std::string& name : testing::HostileNames()) {
    SCOPED_TRACE(VisibleText(name));
    const fs::path folder = RunFolder("plot", name);
    ExpectDrawn(
        {"plot", folder.string(), "1", "--second", "1", "--catchment",
         (Dir / (name + ".txt")).string(), "--rainfall", name, "--gnuplot", "/usr/bin/gnuplot"},
        folder / "orvante2008image.png");
  }
}

TEST_F(HostileNames, Compare) {
  if (NoGnuplot) GTEST_SKIP() << "gnuplot is not installed";
  for (const std::string& name : testing::HostileNames()) {
    SCOPED_TRACE(VisibleText(name));
    const fs::path folder = RunFolder("compare", name);
    std::ofstream(Dir / "compare" / (name + ".csv")) << "time_min,discharge_l_s\n1,1\n2,2\n";
    ExpectDrawn({"compare", folder.string(), (Dir / "compare" / (name + ".csv")).string()},
                folder / "comparison-element-1.png");
  }
}

TEST_F(HostileNames, Calibrate) {
  if (NoGnuplot) GTEST_SKIP() << "gnuplot is not installed";
  for (const std::string& name : testing::HostileNames()) {
    SCOPED_TRACE(VisibleText(name));
    const fs::path out = Dir / "calibrate" / name;
    ExpectDrawn({"calibrate", (Dir / "plane.txt").string(), (Dir / "rain.txt").string(),
                 ObservedFile("observed", name).string(), "--param", "SatConductivity:1:60",
                 "--objective", "volume", "--max-runs", "3", "-o", out.string()},
                out / "calibration.png");
  }
}

TEST_F(HostileNames, Ensemble) {
  if (NoGnuplot) GTEST_SKIP() << "gnuplot is not installed";
  for (const std::string& name : testing::HostileNames()) {
    SCOPED_TRACE(VisibleText(name));
    const fs::path out = Dir / "ensemble" / name;
    ExpectDrawn({"ensemble", (Dir / "plane.txt").string(), (Dir / "rain.txt").string(), "--design",
                 (Dir / "design.json").string(), "--runs", "2", "-o", out.string()},
                out / "bands.png");
  }
}

}  // namespace
}  // namespace orvante
