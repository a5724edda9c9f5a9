// The spreadsheet converter: the same first sheet from .xls, .xlsx and .ods fixtures
// (made by tests/fixtures/spreadsheets/make_spreadsheets.py), the text of single cells,
// the messages for damaged and foreign files, and the orvante-xls2csv program itself.
#include "spreadsheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/file_operations.h"
#include "sheet_readers.h"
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

// Comma-separated text as spreadsheets and users write it: one file per case, its lines
// after conversion.
TEST(SpreadsheetToLines, CsvDialects) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"RFC 4180 quotes",
       "a,\"b,c\",\"say \"\"hi\"\"\",1.5\r\n",
       {"\"a\";\"b,c\";\"say \"\"hi\"\"\";1.5"}},
      {"semicolons and decimal commas", "0;0,5\n10;-1,25E-3\n", {"0;0.5", "10;-0.00125"}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "1,2\n3,4",
       {"1;2", "3;4"}},
      {"tabs, empty field", "1\t\t2\r\n", {"1;;2"}},
      {"line break in quotes", "\"two\nlines\",3", {"\"two lines\";3"}},
      {"title with a comma",
       "Title, with comma\n1;2\n3;4",
       {"\"Title, with comma\"", "1;2", "3;4"}},
      {"blank-separated text with a stray comma",
       "1 2 3\n4 0,5 6\n7 8 9",
       {"\"1 2 3\"", "\"4 0,5 6\"", "\"7 8 9\""}},
      {"quoted decimal comma in a comma file", "1,\"2,5\"", {"1;2.5"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::ofstream(dir / "sheet.csv", std::ios::binary) << c.content;
    EXPECT_EQ(SpreadsheetToLines(dir / "sheet.csv"), c.lines) << c.what;
  }
}

TEST(SpreadsheetToLines, CsvThatCannotBeReadSaysWhatToChange) {
  struct Case {
    std::string content;
    const char* message;
  };
  const Case cases[] = {
      {"\xFF\xFE"
       "1\0,\0"
       "2\0",
       "a UTF-16 text file: save it as \"CSV UTF-8\""},
      {"0,5 1,2 3\n1,5 2,5 3", "line 1, field 2: \"5 1\" holds blank-separated numbers"},
      {"0 0,5 1,2\n1 1,5 2,5", "line 1, field 1: \"0 0\" holds blank-separated numbers"},
      {"1,\"open\n2,3\n", "a quoted field that starts in row 1 has no closing double quote"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::ofstream(dir / "sheet.csv", std::ios::binary) << c.content;
    try {
      SpreadsheetToLines(dir / "sheet.csv");
      ADD_FAILURE() << c.message;
    } catch (const ESpreadsheetError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// A sheet filled row after row with one number cell per row (at `column`, text "1") until it is
// refused; the rows stored and the message. Every row stores 1 filled cell, emits column + 1
// cells and column + 2 bytes (its separators, the "1" and the line end).
std::pair<std::size_t, std::string> FillUntilRefused(std::size_t column) {
  sheet::TSheetText sheet("sheet.ods");
  for (std::size_t row = 0; row < MaxSheetRows; ++row) {
    try {
      sheet.SetNumber(row, column, 1.0);
    } catch (const ESpreadsheetError& refused) {
      return {row, refused.what()};
    }
  }
  return {MaxSheetRows, ""};
}

// Each limit of a converted sheet stops the rows that would exceed it, the padding ";" before a
// far-right cell counted: emitted cells, converted text, memory of the cells and lines.
TEST(SheetText, LimitsCountTheEmittedCellsTextAndMemory) {
  struct Case {
    std::size_t Column;
    std::size_t Rows;  // stored before the refusal
    const char* Limit;
  };
  const Case cases[] = {
      {16383, 61, "more than 1000000 cells to write (at row 62, column 16384"},
      {999, 1000, "more than 1000000 cells to write (at row 1001, column 1000"},
      // 1 cell per row: the memory of the rows held and the lines made ends it first.
      {0, 552336, "converting it needs more than 134217728 bytes of memory (at row 552337"},
  };
  for (const Case& c : cases) {
    const auto [rows, message] = FillUntilRefused(c.Column);
    EXPECT_EQ(rows, c.Rows) << c.Limit;
    EXPECT_EQ(message.rfind("sheet.ods: refused: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.Limit), std::string::npos) << message;
  }
}

// The converted text limit: rows of one longest text cell after 100 empty cells, until the
// text with its quotes, separators and line ends would exceed MaxSheetTextBytes.
TEST(SheetText, ConvertedTextCountsSeparatorsAndLineEnds) {
  sheet::TSheetText sheet("sheet.csv");
  const std::string text(MaxCellTextBytes, 'x');
  std::size_t row = 0;
  try {
    for (; row < 1000; ++row) sheet.SetText(row, 100, text);
  } catch (const ESpreadsheetError& refused) {
    EXPECT_NE(std::string(refused.what()).find("more than 33554432 bytes of converted text"),
              std::string::npos)
        << refused.what();
  }
  // Each row: 100 separators, the text in quotes, a line end.
  EXPECT_EQ(row, MaxSheetTextBytes / (100 + MaxCellTextBytes + 2 + 1));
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
  EXPECT_EQ(ReadFile(dir / "err.txt")
                .rfind("orvante-xls2csv: " + source.string() + ": not a spreadsheet", 0),
            0u);
  EXPECT_EQ(RunProgram(XLS2CSV, {}, {.StandardError = dir / "usage.txt"}), 2);
}

}  // namespace
}  // namespace orvante
