// The loading window's logic with the real converter: the cleaning pass, spreadsheets named
// with blanks and ";", a converter failure reported in the converter's words, repeated loads.
#include "app/loading_window.h"

#include <gtest/gtest.h>

#include "app/recording_view.h"
#include "base/errors.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TRecordingView;

const std::filesystem::path Spreadsheets =
    std::filesystem::path(ORVANTE_FIXTURES) / "spreadsheets";
const std::filesystem::path Examples = std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples";

TEST(CleanConvertedLines, SeparatorsAndQuotesBecomeBlanks) {
  const std::vector<std::string> converted = {
      "  \"Orvante fixture\"  ", "60;1;-3;0.1", "\"a b\";;\"say \"\"hi\"\"\";\"x;y\";7", ""};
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
    std::filesystem::create_symlink(XLS2CSV, State.StartDir / "xls2csv");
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
            2);  // xls2csv and temp_catch.csv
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
      EXPECT_EQ(text.rfind("xls2csv: ", 0), 0u) << text;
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

TEST_F(LoadingWindowTest, CheckCatchmentIsNotActive) {
  Window.CheckCatchment();
  EXPECT_EQ(View.Messages, std::vector<std::string>{"not active yet!"});
}

}  // namespace
}  // namespace orvante
