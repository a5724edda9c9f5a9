// orvante run on spreadsheets and orvante plot, as a user runs them: a run of the example's
// spreadsheets writes the same log and hydrograph files as a run of its text files; a damaged
// spreadsheet gives status 2 and the converter's message; plot draws a PNG.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_runner.h"

namespace {

using orvante::testing::RunCli;
using orvante::testing::Slurp;
using orvante::testing::TRunResult;

namespace fs = std::filesystem;

const fs::path Examples = fs::path(ORVANTE_SOURCE_DIR) / "examples" / "stress";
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

// Fills the file system of folder until it has no space left.
void FillDisk(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

// plot writes no file through a link planted in the output folder (the link's target stays as
// it was, the script replaces the link), and on a full disk it ends with status 3 and the
// system's reason, the earlier script and an earlier --png image as they were.
TEST_F(CliOutputTest, PlotNeverWritesThroughALinkNorLeavesAHalfWrittenFile) {
  const fs::path output = Dir / "out";
  ASSERT_EQ(RunCli({"run", (Examples / "planes-only" / "catchment.txt").string(),
                    (Examples / "rainfall.txt").string(), "-o", output.string()})
                .Status,
            0);
  std::ofstream(Dir / "victim.txt") << "precious";
  fs::create_symlink(Dir / "victim.txt", output / "output.gnuplot");
  const TRunResult planted = RunCli({"plot", output.string(), "6"});
  ASSERT_EQ(planted.Status, 0) << planted.Err;
  EXPECT_EQ(Slurp(Dir / "victim.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink(output / "output.gnuplot"));
  EXPECT_NE(Slurp(output / "output.gnuplot").find("element-6-hydsed.xls"), std::string::npos);

  const fs::path disk = Dir / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  const fs::path full = disk / "out";
  fs::create_directories(full);
  fs::copy_file(output / "element-6-hydsed.xls", full / "element-6-hydsed.xls");
  std::ofstream(full / "output.gnuplot") << "the earlier script";
  std::ofstream(disk / "image.png") << "the earlier image";
  FillDisk(disk);

  const TRunResult script = RunCli({"plot", full.string(), "6"});
  EXPECT_EQ(script.Status, 3);
  EXPECT_NE(script.Err.find("Cannot write " + (full / "output.gnuplot").string() +
                            ": No space left on device"),
            std::string::npos)
      << script.Err;
  EXPECT_EQ(Slurp(full / "output.gnuplot"), "the earlier script");

  const TRunResult image =
      RunCli({"plot", output.string(), "6", "--png", (disk / "image.png").string()});
  EXPECT_EQ(image.Status, 3);
  EXPECT_NE(image.Err.find("No space left on device"), std::string::npos) << image.Err;
  EXPECT_EQ(Slurp(disk / "image.png"), "the earlier image");
  for (const fs::path& folder : {disk, full}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "out" || name == "image.png" || name == "filler" ||
                  name == "element-6-hydsed.xls" || name == "output.gnuplot")
          << "left behind: " << entry.path();
    }
  }
  ::umount(disk.c_str());
}

}  // namespace
