// The loading window's logic with the real converter: the cleaning pass, spreadsheets named
// with blanks and ";", a converter failure reported in the converter's words, repeated loads.
#include "app/loading_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/recording_view.h"
#include "base/errors.h"
#include "data/element_columns.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TRecordingView;

const std::filesystem::path Spreadsheets = std::filesystem::path(ORVANTE_FIXTURES) / "spreadsheets";
const std::filesystem::path Examples = std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples";

TEST(CleanConvertedLines, SeparatorsAndQuotesBecomeBlanks) {
  const std::vector<std::string> converted = {"  \"Orvante fixture\"  ", "60;1;-3;0.1",
                                              "\"a b\";;\"say \"\"hi\"\"\";\"x;y\";7", ""};
  const std::vector<std::string> cleaned = {" Orvante fixture ", "60 1 -3 0.1",
                                            " a b    say   hi     x y  7", ""};
  EXPECT_EQ(CleanConvertedLines(converted), cleaned);
  // An empty converted file still gives one (empty) line.
  EXPECT_EQ(CleanConvertedLines({}), std::vector<std::string>{""});
}

class LoadingWindowTest : public ::testing::Test {
 protected:
  LoadingWindowTest() {
    State.StartDir = Dir / "start dir";
    std::filesystem::create_directories(State.StartDir);
    std::filesystem::create_symlink(XLS2CSV, State.StartDir / ConverterProgramName);
  }

  TempDir Dir;
  TWorkflowState State;
  TRecordingView View;
  TLoadingWindow Window{State, View};
};

TEST_F(LoadingWindowTest, SpreadsheetPathWithBlanksAndSemicolonsConverts) {
  const std::filesystem::path folder = Dir / "my data; \"v2\"";
  std::filesystem::create_directories(folder);
  const std::filesystem::path catchment = folder / "catch ment;1.ods";
  std::filesystem::copy_file(Spreadsheets / "example-catchment.ods", catchment);
  View.DialogReplies = {std::filesystem::path("  " + catchment.string() + " ")};

  Window.LoadCatchment();

  EXPECT_TRUE(State.CatchmentLoaded);
  EXPECT_EQ(Window.Label3, "LOADED");
  EXPECT_EQ(Window.Edit1, catchment.string());  // blanks at both ends removed
  EXPECT_EQ(State.CatchmentFileName, catchment);
  EXPECT_EQ(State.Catchment->TCatchmentRec.ElementCount, 7);
  EXPECT_EQ(View.Dialogs.at(0).InitialDirectory, std::filesystem::current_path());
  // The converted and cleaned text stays; the scratch files do not.
  EXPECT_EQ(testing::ReadLines(State.StartDir / "temp_catch.csv").at(1),
            "0 40 120 18 0.25 0 2 2 0 0");
  EXPECT_FALSE(std::filesystem::exists(State.StartDir / "file_out.tmp"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(State.StartDir),
                          std::filesystem::directory_iterator()),
            2);  // the converter and temp_catch.csv
}

TEST_F(LoadingWindowTest, ConverterFailureKeepsTheLoadedCatchment) {
  View.DialogReplies = {Examples / "catchment.txt"};
  Window.LoadCatchment();
  const TCatchment* loaded = State.Catchment.get();
  ASSERT_TRUE(State.CatchmentLoaded);

  for (const char* name : {"truncated.xls", "notes.xls"}) {
    SCOPED_TRACE(name);
    View.DialogReplies = {Spreadsheets / name};
    try {
      Window.LoadCatchment();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
      const std::string text = error.what();
      EXPECT_EQ(text.rfind("orvante-xls2csv: ", 0), 0u) << text;
      EXPECT_NE(text.find(name), std::string::npos) << text;
    }
    EXPECT_TRUE(State.CatchmentLoaded);
    EXPECT_EQ(State.Catchment.get(), loaded);
    EXPECT_EQ(Window.Edit1, (Examples / "catchment.txt").string());
  }
}

TEST_F(LoadingWindowTest, ReaderErrorKeepsTheLoadedRainfall) {
  View.DialogReplies = {Examples / "rainfall.txt", Examples / "catchment.txt"};
  Window.LoadRainfall();
  const TEvent* loaded = State.Event.get();

  EXPECT_THROW(Window.LoadRainfall(), EOrvanteError);  // a catchment is no rainfall curve

  EXPECT_TRUE(State.RainfallLoaded);
  EXPECT_EQ(State.Event.get(), loaded);
  EXPECT_EQ(Window.Label4, "LOADED");
}

TEST_F(LoadingWindowTest, LoadingTheCatchmentTwiceKeepsTheSecond) {
  View.DialogReplies = {Examples / "catchment.txt", Examples / "planes-only" / "catchment.txt"};
  Window.LoadCatchment();
  Window.LoadCatchment();

  EXPECT_EQ(State.Catchment->TCatchmentRec.ElementCount, 5);
  EXPECT_EQ(Window.Edit1, (Examples / "planes-only" / "catchment.txt").string());
}

TEST_F(LoadingWindowTest, RelativePathIsTakenFromTheWorkingDirectory) {
  // The converter runs in the start-up directory, not in the working directory.
  View.DialogReplies = {
      std::filesystem::relative(Examples / "rainfall.txt", std::filesystem::current_path())};
  Window.LoadRainfall();
  EXPECT_TRUE(State.RainfallLoaded);
}

// The catchment example as a ";"-separated sheet (what the converter writes for a spreadsheet),
// with cell `column` of row `row` replaced by `value` ("" for an empty cell).
std::string CatchmentSheet(int row, int column, const std::string& value) {
  std::ifstream in(Examples / "catchment.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string sheet;
  for (int r = 1; r <= static_cast<int>(lines.size()); ++r) {
    std::istringstream words(lines[r - 1]);
    std::vector<std::string> cells{std::istream_iterator<std::string>(words), {}};
    if (r == row) cells.at(column - 1) = value;
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) line += (c ? ";" : "") + cells[c];
    sheet += (r == 1 ? "\"" + lines[0] + "\"" : line) + "\n";
  }
  return sheet;
}

// A reader's message names the spreadsheet the user picked and its row, never the converted
// scratch file; an empty cell is reported at its own row and column, not where the shifted
// values would have run out.
TEST_F(LoadingWindowTest, ReaderMessagesNameTheSpreadsheetAndItsRow) {
  const struct {
    int Row, Column;
    const char* Value;
    const char* Expected;  // after "<spreadsheet>: "
  } cases[] = {
      {6, 9, "", "row 6, column 9 (Porosity): the cell is empty"},
      {10, 47, "", "row 10, column 47 (InfiltrationParam3): the cell is empty"},
      {2, 5, "", "row 2, column 5: the cell is empty"},
      {5, 12, "\"\"", "row 5, column 12 (D50): the cell is empty"},
      {7, 3, "wide", "row 7: \"wide\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    const std::filesystem::path sheet = Dir / "my catchment.csv";
    std::ofstream(sheet) << CatchmentSheet(c.Row, c.Column, c.Value);
    View.DialogReplies = {sheet};
    try {
      Window.LoadCatchment();
      ADD_FAILURE() << "no error";
    } catch (const EOrvanteError& error) {
      const std::string text = error.what();
      EXPECT_EQ(text.rfind(sheet.string() + ": " + c.Expected, 0), 0u) << text;
      EXPECT_EQ(text.find("temp_catch.csv"), std::string::npos) << text;
    }
    EXPECT_FALSE(State.CatchmentLoaded);
  }
  // A rainfall row without its depth.
  const std::filesystem::path rain = Dir / "rain.csv";
  std::ofstream(rain) << "0;0\n5;0.5\n10;\n15;3\n";
  View.DialogReplies = {rain};
  try {
    Window.LoadRainfall();
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(rain.string() + ": row 3, column 2: ", 0), 0u)
        << error.what();
  }
}

TEST(CheckFilledCells, OnlyTheCellsARowNeedsCount) {
  const std::filesystem::path sheet = "sheet.xlsx";
  const std::vector<std::string> lines = {"title", "1;2;;4", "1;2;3", ";;", "1;;3", "7"};
  // Row 2 has an empty third cell; two cells per row are all that row 2 needs.
  EXPECT_THROW(CheckFilledCells(lines, {2, 3, 1}, sheet), EConvertError);
  EXPECT_NO_THROW(CheckFilledCells(lines, {2, 2, 1}, sheet));
  // Rows 2 and 3 with three cells each: row 2's empty cell; then the empty row 4 ends the table,
  // so row 5 is not looked at.
  EXPECT_NO_THROW(CheckFilledCells(lines, {3, 3, 0}, sheet));
  // A row of one cell has no ";" but is still a row of the sheet.
  EXPECT_THROW(CheckFilledCells(lines, {6, 2, 1}, sheet), EConvertError);
  // A blank-separated text is the reader's business.
  EXPECT_NO_THROW(CheckFilledCells({"title", "1 2", "3"}, {2, 3, 0}, sheet));
  try {
    CheckFilledCells(lines, {3, 4, 0}, sheet);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("sheet.xlsx: row 3, column 4: ", 0), 0u)
        << error.what();
  }
}

// The example spreadsheets that ship in examples/ hold the example catchment and rainfall.
TEST_F(LoadingWindowTest, TheExampleSpreadsheetsHoldTheExample) {
  View.DialogReplies = {Examples / "catchment.txt", Examples / "rainfall.txt"};
  Window.LoadCatchment();
  Window.LoadRainfall();
  const std::unique_ptr<TCatchment> text = std::move(State.Catchment);
  const std::unique_ptr<TEvent> rain = std::move(State.Event);
  for (const char* extension : {".xls", ".xlsx", ".ods"}) {
    SCOPED_TRACE(extension);
    View.DialogReplies = {Examples / (std::string("catchment") + extension),
                          Examples / (std::string("rainfall") + extension)};
    Window.LoadCatchment();
    Window.LoadRainfall();
    ASSERT_EQ(State.Catchment->TCatchmentRec.ElementCount, text->TCatchmentRec.ElementCount);
    for (int i = 0; i < text->TCatchmentRec.ElementCount; ++i) {
      for (const TElementColumn& column : ElementColumns()) {
        if (column.Real) {
          EXPECT_EQ(State.Catchment->Arr_elements[i].*column.Real,
                    text->Arr_elements[i].*column.Real)
              << "element " << i + 1 << " " << column.Field;
        }
      }
    }
    ASSERT_EQ(State.Event->PairCount, rain->PairCount);
  }
}

TEST_F(LoadingWindowTest, CheckCatchmentIsNotActive) {
  Window.CheckCatchment();
  EXPECT_EQ(View.Messages, std::vector<std::string>{"not active yet!"});
}

}  // namespace
}  // namespace orvante
