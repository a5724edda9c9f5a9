// Hostile spreadsheets (tests/fixtures/hostile/make_hostile.py): each is refused by orvante-xls2csv
// with exit status 1, and by orvante run with exit status 2, and a message that names the file
// and the limit, within 1 s of processor time and 200 MB of memory. The program runs under those
// limits (RLIMIT_CPU ends it with SIGXCPU; RLIMIT_AS makes an allocation beyond 200 MB fail, except
// under the sanitizers, whose shadow memory needs terabytes of address space), and its peak
// resident memory is checked as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "spreadsheet.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::TempDir;

const std::filesystem::path Hostile = std::filesystem::path(ORVANTE_FIXTURES) / "hostile";
constexpr rlim_t MemoryLimit = 200u << 20;
constexpr rlim_t SecondsLimit = 1;

struct TLimitedRun {
  int Status = -1;    // exit status, or -signal
  long PeakKb = 0;    // maximum resident set size
  std::string Error;  // standard error
};

// Runs the program with the arguments under the memory and processor-time limits.
TLimitedRun RunLimited(const std::vector<std::string>& arguments) {
  TempDir dir;
  const std::filesystem::path errors = dir / "err.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit memory{MemoryLimit, MemoryLimit};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit seconds{SecondsLimit, SecondsLimit + 1};
    ::setrlimit(RLIMIT_CPU, &seconds);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  TLimitedRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.PeakKb = usage.ru_maxrss;
  run.Error = ReadFile(errors);
  return run;
}

TEST(HostileSpreadsheets, RefusedWithTheLimitWithinOneSecondAnd200MB) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
    {"repeat-cells.ods", "refused: more than 1000000 cells to write"},
    {"long-blanks.ods", "refused: the cell in row 1, column 1 holds more than 131068 bytes"},
    {"member-bomb.xlsx", "refused: xl/worksheets/sheet1.xml uncompresses to 41943040 bytes"},
    {"ratio-bomb.xlsx", "uncompresses 1015 times its stored size, above the limit of 100"},
    {"lying-size.xlsx", "uncompresses to more than 16777216 bytes"},
    {"directory-name.xls", "a directory entry gives a name of 65535 bytes, more than its 64"},
#if !defined(__SANITIZE_ADDRESS__)  // the child's memory limit is off under the sanitizers
    {"dimension.xls", "the workbook's sheets cannot be read within 192 MB of memory"},
#endif
  };
  TempDir dir;
  std::ofstream(dir / "rain.txt") << "0 0\n10 5\n";
  for (const Case& c : cases) {
    const TLimitedRun run = RunLimited({XLS2CSV, (Hostile / c.name).string()});
    EXPECT_EQ(run.Status, 1) << c.name << ": " << run.Error;
    EXPECT_EQ(run.Error.rfind("orvante-xls2csv: " + (Hostile / c.name).string() + ": ", 0), 0u)
        << run.Error;
    EXPECT_NE(run.Error.find(c.message), std::string::npos) << run.Error;
    // The same file as the catchment of orvante run: unusable input, exit status 2.
    const TLimitedRun model =
        RunLimited({ORVANTE_CLI, "run", (Hostile / c.name).string(), (dir / "rain.txt").string(),
                    "-o", (dir / "out").string()});
    EXPECT_EQ(model.Status, 2) << c.name << ": " << model.Error;
    EXPECT_NE(model.Error.find((Hostile / c.name).string() + ": "), std::string::npos)
        << model.Error;
    EXPECT_NE(model.Error.find(c.message), std::string::npos) << model.Error;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(run.PeakKb, static_cast<long>(MemoryLimit >> 10)) << c.name;
    EXPECT_LT(model.PeakKb, static_cast<long>(MemoryLimit >> 10)) << c.name;
#endif
  }
}

// A zip archive at path holding the members (name, content), deflated.
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& members) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << error;
  for (const auto& [name, content] : members) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);  // reads the buffers, which live until here
}

// The bombs of a padded far-right cell, made here: a 495-byte .ods whose one row, repeated
// 1,048,575 times, holds 16,383 empty cells and then a number (16 GB of ";" if the padding were
// not counted), and an .xlsx with a number in column XFD on 200,000 rows (3.3 GB). Each is
// refused by orvante-xls2csv (exit status 1) and by orvante run (exit status 2) with the limit it
// exceeds, within 1 s of processor time and 200 MB.
TEST(HostileSpreadsheets, PaddingBeforeAFarRightCellCountsAgainstTheLimits) {
  TempDir dir;
  const std::string odsRow =
      "<table:table-row table:number-rows-repeated=\"1048575\">"
      "<table:table-cell table:number-columns-repeated=\"16383\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
  WriteZip(dir / "padding.ods",
           {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml",
             "<?xml version=\"1.0\"?><office:document-content><office:body><office:spreadsheet>"
             "<table:table>" +
                 odsRow +
                 "</table:table></office:spreadsheet></office:body></office:document-content>"}});
  std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (int row = 1; row <= 200000; ++row) {
    const std::string r = std::to_string(row);
    sheet += "<row r=\"" + r + "\"><c r=\"XFD" + r + "\"><v>1</v></c></row>";
  }
  sheet += "</sheetData></worksheet>";
  WriteZip(dir / "padding.xlsx",
           {{"xl/workbook.xml",
             "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
             "relationships\"><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
             "</workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>"},
            {"xl/worksheets/sheet1.xml", sheet}});
  std::ofstream(dir / "rain.txt") << "0 0\n10 5\n";

  struct Case {
    const char* Name;
    const char* Message;
  };
  for (const Case c :
       {Case{"padding.ods", "refused: more than 1000000 cells to write (from row 1 on)"},
        Case{"padding.xlsx",
             "refused: more than 1000000 cells to write (at row 62, "
             "column 16384, the empty cells before it"}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = (dir / c.Name).string();
    const TLimitedRun converted = RunLimited({XLS2CSV, path});
    EXPECT_EQ(converted.Status, 1) << converted.Error;
    EXPECT_EQ(converted.Error.rfind("orvante-xls2csv: " + path + ": " + c.Message, 0), 0u)
        << converted.Error;
    const TLimitedRun run = RunLimited(
        {ORVANTE_CLI, "run", path, (dir / "rain.txt").string(), "-o", (dir / "out").string()});
    EXPECT_EQ(run.Status, 2) << run.Error;
    EXPECT_NE(run.Error.find(path + ": " + c.Message), std::string::npos) << run.Error;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(converted.PeakKb, static_cast<long>(MemoryLimit >> 10));
    EXPECT_LT(run.PeakKb, static_cast<long>(MemoryLimit >> 10));
#endif
  }
  EXPECT_LT(std::filesystem::file_size(dir / "padding.ods"), 600u);
}

// Every input kept in fuzz/regressions/FORMAT/ (fuzzing findings, the padding bombs, cells with
// control bytes) is converted by orvante-xls2csv or refused with its message, within the same 1 s
// and 200 MB; the converter never ends on a signal.
TEST(HostileSpreadsheets, FuzzingRegressionsConvertOrAreRefusedWithinTheLimits) {
  const std::filesystem::path regressions =
      std::filesystem::path(ORVANTE_SOURCE_DIR) / "fuzz" / "regressions";
  for (const char* format : {"xls", "xlsx", "ods", "csv"}) {
    ASSERT_TRUE(std::filesystem::is_directory(regressions / format)) << format;
    bool replayed = false;
    for (const auto& entry : std::filesystem::directory_iterator(regressions / format)) {
      SCOPED_TRACE(entry.path().string());
      const TLimitedRun run = RunLimited({XLS2CSV, entry.path().string()});
      EXPECT_TRUE(run.Status == 0 || run.Status == 1) << run.Status << ": " << run.Error;
      if (run.Status == 1) {
        EXPECT_EQ(run.Error.rfind("orvante-xls2csv: " + entry.path().string() + ": ", 0), 0u)
            << run.Error;
      }
#if !defined(__SANITIZE_ADDRESS__)
      EXPECT_LT(run.PeakKb, static_cast<long>(MemoryLimit >> 10));
#endif
      replayed = true;
    }
    EXPECT_TRUE(replayed) << "no input in " << (regressions / format).string();
  }
}

}  // namespace
}  // namespace orvante
