// orvante run as a user runs it: a normal run leaves the log, the hydrograph files and the
// three reports in the output directory; a report that cannot be written gives its message on
// standard error and exit status 1, and the other reports are still written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/run_cli.h"

namespace {

namespace fs = std::filesystem;

class RunCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orvante-run-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The two planes of the small fixture catchment (its first five lines).
    std::ifstream in(Fixture("catchment-small.txt"));
    std::ofstream out(dir / "planes.txt");
    std::string line;
    for (int k = 0; k < 5 && std::getline(in, line); ++k) out << line << "\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  TRunResult Run() {
    return RunCli({"run", (dir / "planes.txt").string(), Fixture("rainfall-small.txt"), "-o",
                   (dir / "out").string()});
  }
  fs::path dir;
};

TEST_F(RunCommand, NormalRunWritesTheReports) {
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
  // Nothing but the outputs: no scratch files left.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 6);
}

TEST_F(RunCommand, ReportThatCannotBeWrittenGivesStatusOne) {
  // A directory in the place of the static report cannot be replaced.
  const fs::path blocked = dir / "out" / "Orvante2010_static_output.txt";
  fs::create_directories(blocked);
  const auto run = Run();
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("terminated NORMALLY"), std::string::npos);
  EXPECT_EQ(run.Err.rfind("orvante: Cannot write " + blocked.string() + ": ", 0), 0u) << run.Err;
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_TRUE(fs::exists(dir / "out" / "Orvante2010_static_output_table.xls"));
  EXPECT_TRUE(fs::exists(dir / "out" / "Orvante2010_static_output_table.csv"));
}

}  // namespace
