// LibreOffice's "Save as CSV" of the example spreadsheets (comma-separated, quoted texts,
// UTF-8) runs with orvante and gives the same files, byte for byte, as the .xlsx workbooks
// it was saved from (all but summary.json, which names the input files). LibreOffice takes seconds
// to start: this program carries the label slow.
#include <gtest/gtest.h>

#include <filesystem>

#include "services/file_operations.h"
#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;

const fs::path Spreadsheets = fs::path(ORVANTE_FIXTURES) / "spreadsheets";

TEST(LibreOfficeCsv, ExampleSavedAsCsvRunsLikeTheWorkbook) {
  TempDir dir;
  const std::vector<std::string> arguments{
      "-env:UserInstallation=file://" + (dir / "profile").string(),
      "--headless",
      "--convert-to",
      "csv",
      "--outdir",
      dir.path().string(),
      (Spreadsheets / "example-catchment.xlsx").string(),
      (Spreadsheets / "example-rainfall.xlsx").string()};
  ASSERT_EQ(RunProgram(SOFFICE, arguments, {.StandardOutput = dir / "soffice.txt"}), 0)
      << ReadFile(dir / "soffice.txt");
  ASSERT_NE(ReadFile(dir / "example-catchment.csv").find(','), std::string::npos);

  const auto run = [&dir](const std::string& extension, const fs::path& sourceDir) {
    const fs::path output = dir / ("out" + extension);
    const auto result =
        RunCli({"run", (sourceDir / ("example-catchment" + extension)).string(),
                (sourceDir / ("example-rainfall" + extension)).string(), "-o", output.string()});
    EXPECT_EQ(result.Status, 0) << result.Err;
    return output;
  };
  const fs::path fromCsv = run(".csv", dir.path());
  const fs::path fromXlsx = run(".xlsx", Spreadsheets);
  int compared = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(fromXlsx)) {
    if (file.path().filename() == "summary.json") continue;  // names the input files
    const fs::path twin = fromCsv / file.path().filename();
    EXPECT_EQ(ReadFile(twin), ReadFile(file.path())) << twin;
    ++compared;
  }
  EXPECT_GE(compared, 5);  // the log, the reports and the hydrograph files
}

}  // namespace
}  // namespace orvante
