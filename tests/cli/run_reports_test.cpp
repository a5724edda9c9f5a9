// The reports of orvante run: a normal run leaves the three reports next to the log and the
// hydrograph files; a report that cannot be written gives its message on standard error and
// exit status 1, and the other reports are still written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;
using testing::RunCli;
using testing::Slurp;
using testing::TempDir;

class RunReports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two planes of the small fixture catchment (its first five lines).
    std::ifstream in(Fixture("catchment-small.txt"));
    std::ofstream out(dir / "planes.txt");
    std::string line;
    for (int k = 0; k < 5 && std::getline(in, line); ++k) out << line << "\n";
  }
  testing::TRunResult Run() {
    return RunCli({"run", (dir / "planes.txt").string(), Fixture("rainfall-small.txt"), "-o",
                   (dir / "out").string()});
  }
  TempDir dir;
};

TEST_F(RunReports, NormalRunWritesTheReports) {
  const auto run = Run();
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Err, "");
  const fs::path out = dir / "out";
  for (const char* name : {"logfile.txt", "element-1-hydsed.xls", "element-2-hydsed.xls"}) {
    EXPECT_TRUE(fs::exists(out / name)) << name;
  }
  EXPECT_TRUE(Slurp(out / "Orvante2010_static_output.txt").starts_with("ORVANTE 2010 ---"));
  EXPECT_TRUE(Slurp(out / "Orvante2010_static_output_table.xls").starts_with("ID;PWXL;N;E\r\n"));
  EXPECT_TRUE(
      Slurp(out / "Orvante2010_static_output_table.csv").starts_with("Element No,Type,Width (m),"));
  // Nothing but the outputs (with summary.json and hydrographs.csv): no scratch files left.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 8);
}

TEST_F(RunReports, ReportThatCannotBeMovedIntoPlaceGivesStatusThree) {
  // A directory in the place of the static report cannot be replaced: the run's outputs do
  // not go into the folder at all (output_folder_test.cpp has the other cases).
  const fs::path blocked = dir / "out" / "Orvante2010_static_output.txt";
  fs::create_directories(blocked);
  const auto run = Run();
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Err.rfind("orvante: cannot write " + blocked.string() +
                              ": the name is taken by something that is not a file",
                          0),
            0u)
      << run.Err;
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace orvante
