// The spreadsheet converter: the same first sheet from .xls, .xlsx and .ods fixtures
// (made by tests/fixtures/spreadsheets/make_spreadsheets.py), the text of single cells,
// the messages for damaged and foreign files, and the xls2csv program itself.
#include "spreadsheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/file_operations.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::TempDir;

const std::filesystem::path Fixtures = std::filesystem::path(ORVANTE_FIXTURES) / "spreadsheets";

// The first sheet of every cells.* fixture; row 4 is empty, B3 is an empty cell.
const std::vector<std::string> CellsLines = {
    "\"Orvante fixture\"",
    "60;1;-3;1000000;0.1;-0.125;2.5e-05;12500.75",
    "\"a b\";;\"say \"\"hi\"\"\";\"x;y\";7",
    "",
    "1;2",
};

TEST(SpreadsheetToLines, FirstSheetOfEachFormat) {
  for (const char* name : {"cells.xls", "cells.xlsx", "cells.ods"}) {
    EXPECT_EQ(SpreadsheetToLines(Fixtures / name), CellsLines) << name;
  }
}

TEST(SpreadsheetToLines, TextFilesPassThrough) {
  TempDir dir;
  std::ofstream(dir / "rain.CSV", std::ios::binary) << "0;0\r\n10;6\r\n\r\n60;11";
  EXPECT_EQ(SpreadsheetToLines(dir / "rain.CSV"),
            (std::vector<std::string>{"0;0", "10;6", "", "60;11"}));
}

TEST(FormatNumberCell, IntegralWithoutPointOthersReadBackExactly) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {60.0, "60"},    {-3.0, "-3"}, {1e6, "1000000"},  // not "1e+06"
      {-0.0, "0"},     {0.1, "0.1"}, {2.5e-05, "2.5e-05"}, {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "1e+20"},  // beyond 64-bit integers
  };
  for (const Case& c : cases) {
    const std::string text = FormatNumberCell(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
  }
}

TEST(FormatTextCell, QuotesDoubledLineBreaksBlank) {
  EXPECT_EQ(FormatTextCell("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(FormatTextCell("two\r\nlines\nhere"), "\"two lines here\"");
  EXPECT_EQ(FormatTextCell(""), "\"\"");
}

TEST(SpreadsheetToLines, UnreadableFilesNameFileAndCause) {
  struct Case {
    const char* name;
    const char* cause;
  };
  const Case cases[] = {
      {"truncated.xlsx", "damaged .xlsx or .ods file: Not a zip archive"},
      {"truncated.xls", "damaged .xls workbook: the file is truncated or corrupt"},
      {"notes.xls", "not a spreadsheet"},
      {"archive.xlsx", "a zip archive that holds neither an .xlsx workbook nor an .ods"},
      {"missing.xls", "cannot open: No such file or directory"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = Fixtures / c.name;
    try {
      SpreadsheetToLines(path);
      ADD_FAILURE() << c.name << " converted";
    } catch (const ESpreadsheetError& error) {
      const std::string text = error.what();
      EXPECT_EQ(text.rfind(path.string() + ": ", 0), 0u) << text;
      EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    }
  }
}

// The program as the loading window starts it: one argument, a path with blanks and ";".
TEST(Xls2csvProgram, WritesTheFirstSheetToStandardOutput) {
  TempDir dir;
  const std::filesystem::path source = dir / "my data; \"2010\".xlsx";
  std::filesystem::copy_file(Fixtures / "cells.xlsx", source);

  const int status =
      RunProgram(XLS2CSV, {source.string()},
                 {.StandardOutput = dir / "temp_catch.csv", .StandardError = dir / "errors.txt"});

  EXPECT_EQ(status, 0);
  std::string expected;
  for (const std::string& line : CellsLines) expected += line + "\n";
  EXPECT_EQ(ReadFile(dir / "temp_catch.csv"), expected);
  EXPECT_EQ(ReadFile(dir / "errors.txt"), "");
}

TEST(Xls2csvProgram, FailureGivesMessageAndStatus) {
  TempDir dir;
  const std::filesystem::path source = Fixtures / "notes.xls";
  const int status =
      RunProgram(XLS2CSV, {source.string()},
                 {.StandardOutput = dir / "out.csv", .StandardError = dir / "err.txt"});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadFile(dir / "out.csv"), "");
  EXPECT_EQ(
      ReadFile(dir / "err.txt").rfind("xls2csv: " + source.string() + ": not a spreadsheet", 0),
      0u);
  EXPECT_EQ(RunProgram(XLS2CSV, {}, {.StandardError = dir / "usage.txt"}), 2);
}

}  // namespace
}  // namespace orvante
