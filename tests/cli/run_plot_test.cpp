// orvante run on spreadsheets and orvante plot, as a user runs them: a run of the example's
// spreadsheets writes the same log and hydrograph files as a run of its text files; a damaged
// spreadsheet gives status 2 and the converter's message; plot draws a PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cli_runner.h"

namespace {

using orvante::testing::RunCli;
using orvante::testing::Slurp;
using orvante::testing::TRunResult;

namespace fs = std::filesystem;

const fs::path Examples = fs::path(ORVANTE_SOURCE_DIR) / "examples";
const fs::path Spreadsheets = fs::path(ORVANTE_FIXTURES) / "spreadsheets";

// A fresh directory for the test's outputs, removed afterwards.
class CliOutputTest : public ::testing::Test {
 protected:
  CliOutputTest()
      : Dir(fs::temp_directory_path() /
            ("orvante-cli-outputs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  ~CliOutputTest() override { fs::remove_all(Dir); }

  fs::path Dir;
};

TEST_F(CliOutputTest, SpreadsheetsRunLikeTheirText) {
  const TRunResult text =
      RunCli({"run", (Examples / "catchment.txt").string(), (Examples / "rainfall.txt").string(),
              "-o", (Dir / "text").string()});
  ASSERT_NE(text.Status, 2) << text.Err;
  for (const char* format : {"xls", "xlsx", "ods"}) {
    SCOPED_TRACE(format);
    const fs::path output = Dir / format;
    const TRunResult run =
        RunCli({"run", (Spreadsheets / (std::string("example-catchment.") + format)).string(),
                (Spreadsheets / (std::string("example-rainfall.") + format)).string(), "-o",
                output.string()});
    EXPECT_EQ(run.Status, text.Status) << run.Err;
    for (const auto& entry : fs::directory_iterator(Dir / "text")) {
      const fs::path name = entry.path().filename();
      // The summary names the input files and their fingerprints, which differ by design.
      if (name == "summary.json") continue;
      EXPECT_EQ(Slurp(output / name), Slurp(entry.path())) << name;
    }
  }
}

TEST_F(CliOutputTest, DamagedSpreadsheetGivesTheConvertersMessage) {
  const fs::path damaged = Spreadsheets / "truncated.xlsx";
  const TRunResult run =
      RunCli({"run", damaged.string(), (Examples / "rainfall.txt").string(), "-o", Dir.string()});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err.rfind("orvante run: " + damaged.string() + ": ", 0), 0u) << run.Err;

  // A reader error in the converted text names the spreadsheet, not a scratch file.
  const fs::path sheet = Dir / "comma.csv";
  fs::copy_file(fs::path(ORVANTE_FIXTURES) / "catchment-decimal-comma.txt", sheet);
  const TRunResult bad =
      RunCli({"run", sheet.string(), (Examples / "rainfall.txt").string(), "-o", Dir.string()});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find(sheet.string() + " (converted)"), std::string::npos) << bad.Err;
}

TEST_F(CliOutputTest, PlotDrawsAPngOfAnElementsHydrograph) {
  const fs::path output = Dir / "run output";
  const TRunResult run = RunCli({"run", (Examples / "planes-only" / "catchment.txt").string(),
                                 (Examples / "rainfall.txt").string(), "-o", output.string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const fs::path image = Dir / "outlet; hydrograph.png";

  const TRunResult plot =
      RunCli({"plot", output.string(), "6", "--second", "1", "--png", image.string()});

  ASSERT_EQ(plot.Status, 0) << plot.Err;
  EXPECT_EQ(plot.Out, image.string() + "\n");
  EXPECT_EQ(Slurp(image).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(fs::exists(output / "orvante2008image.png"));
  EXPECT_NE(Slurp(output / "output.gnuplot").find("using 1:5 axes x1y1"), std::string::npos);

  const TRunResult missing = RunCli({"plot", output.string(), "4"});  // no element 4 here
  EXPECT_EQ(missing.Status, 2);
  EXPECT_NE(missing.Err.find("element-4-hydsed.xls"), std::string::npos) << missing.Err;
}

}  // namespace
