// summary.json and hydrographs.csv read back against the run result they were written from:
// every row and figure at full precision, the time in the catchment's unit, the water balance
// with the rainfall before interception, an anomaly's error lines, and no file left behind
// when an input cannot be fingerprinted.
#include "reports/scriptable_outputs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/errors.h"
#include "base/sha256.h"
#include "base/version.h"
#include "data/readers.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs the stress example once per instance: the constructor reads both input files, then computes
// Result. A test that changes Catchment or Event afterwards has to call RunModel again, because
// Result keeps the figures of the unchanged inputs.
struct ExampleRun {
  std::unique_ptr<TCatchment> Catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();
  // The paths repeat those read in the constructor, so the recorded fingerprints belong to the
  // files that were run. The description is not handed to RunModel; its options are there to be
  // recorded in the summary.
  TRunDescription Description{
      .Inputs = {{.Role = "catchment", .Path = ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt"},
                 {.Role = "rainfall", .Path = ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt"}},
      .Model = {.SedimentExchange = TSedimentExchange::Stable, .InputCheck = false},
      .OutputDirectory = "out"};
  TRunResult Result;
  ExampleRun() {
    ReadCatchment(*Catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
    ReadRainfall(*Event, ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt");
    Result = RunModel(*Catchment, *Event);
  }
};

// Splits at every comma with no regard for quotes. A trailing empty field is dropped: "1,2," gives
// two fields, which the check for nine fields would catch.
std::vector<std::vector<std::string>> ReadCsvLines(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  // Binary mode and getline leave a CR in the last field, so CR LF line ends would fail the header
  // comparison.
  for (std::string line; std::getline(file, line);) {
    std::vector<std::string>& fields = rows.emplace_back();
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  }
  return rows;
}

TEST(HydrographTable, HoldsEveryRowOfEveryElementAtFullPrecision) {
  ExampleRun run;  // a catchment in minutes
  ASSERT_TRUE(run.Result.Normal);
  // The catchment time column in the catchment's unit, here as if it were s, min or h.
  for (const auto& [timeUnits, unitHeader, minutesPerUnit] :
       {std::tuple{2, "catchment time [min]", 1.0}, std::tuple{1, "catchment time [s]", 1 / 60.0},
        std::tuple{3, "catchment time [h]", 60.0}}) {
    TempDir dir;
    // The same result is written each time; the unit code must change the third column and its
    // header, nothing else.
    WriteHydrographTable(dir.path() / HydrographTableFileName, run.Result, timeUnits);
    const auto rows = ReadCsvLines(dir.path() / HydrographTableFileName);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], HydrographTableHeaders(timeUnits));
    EXPECT_EQ(rows[0][2], unitHeader);
    // Starts after the header and runs on across the elements, so the table must list them one
    // after another, each with its steps in order.
    std::size_t r = 1;
    for (const TElementResult& element : run.Result.Elements) {
      for (const TStepRow& step : element.Rows) {
        // Stops a table that is too short before the next line reads past its end.
        ASSERT_LT(r, rows.size());
        const auto& f = rows[r++];
        ASSERT_EQ(f.size(), 9u);
        EXPECT_EQ(std::stoi(f[0]), element.ElementNo);
        // Equality without a tolerance requires enough digits in the text to give the same double
        // back.
        EXPECT_EQ(std::stod(f[1]), step.Time);
        // Converted back to minutes: 0.5 min is 30 in seconds, and 30 / 60 is 0.5 again. The
        // conversion rounds, hence the tolerance; the 1 + keeps it above zero at time 0.
        EXPECT_NEAR(std::stod(f[2]) * minutesPerUnit, step.Time, 1e-12 * (1 + step.Time));
        EXPECT_EQ(std::stod(f[3]), step.Rain);
        EXPECT_EQ(std::stod(f[4]), step.Infiltration);
        EXPECT_EQ(std::stod(f[5]), step.Runoff);
        EXPECT_EQ(std::stod(f[6]), step.Discharge);
        EXPECT_EQ(std::stod(f[7]), step.Concentration);
        EXPECT_EQ(std::stod(f[8]), step.SedimentDischarge);
      }
    }
    // Catches surplus rows, which the loops above would not reach.
    EXPECT_EQ(r, rows.size());
  }
}

TEST(SummaryJson, RecordsProgramInputsOutcomeBalanceAndElements) {
  ExampleRun run;
  ASSERT_TRUE(run.Result.Normal);
  // parse throws on malformed text, so this also checks that the output is valid JSON.
  const auto summary =
      nlohmann::json::parse(SummaryJson(run.Result, *run.Catchment, run.Description));

  EXPECT_EQ(summary["program"]["version"], ProgramVersion);
  EXPECT_EQ(summary["program"]["commit"], ProgramCommit);
  ASSERT_EQ(summary["inputs"].size(), 2u);
  EXPECT_EQ(summary["inputs"][1]["role"], "rainfall");
  // The inputs keep the order of the description, so index 1 is the rainfall file.
  EXPECT_EQ(summary["inputs"][1]["sha256"],
            Sha256OfFile(ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt"));
  // The options as the run was asked for them: names and JSON booleans.
  EXPECT_EQ(summary["options"], nlohmann::json({{"sediment_exchange", "stable"},
                                                {"keep_filled_rills", false},
                                                {"input_check", false},
                                                {"output_directory", "out"}}));
  EXPECT_EQ(summary["outcome"]["normal"], true);
  EXPECT_EQ(summary["outcome"]["closing_line"], NormalClosingLine);
  EXPECT_TRUE(summary["outcome"]["error_lines"].empty());

  const TWaterBalance& wb = run.Result.WaterBalance;
  const auto& balance = summary["water_balance"];
  EXPECT_EQ(balance["BasinRunoff"]["value"], wb.BasinRunoff);
  EXPECT_EQ(balance["BasinRunoff"]["unit"], "mm");
  EXPECT_EQ(balance["TotalRainfallDepth"]["value"], wb.TotalRainfallDepth);
  EXPECT_EQ(balance["BalanceError"]["unit"], "%");
  // The example's gauge gives 29.5 mm within the simulated period; the canopies of its planes
  // keep the difference to the rainfall that reaches the ground.
  EXPECT_NEAR(balance["RainfallBeforeInterception"]["value"].get<double>(), 29.5, 1e-9);
  EXPECT_NEAR(balance["Interception"]["value"].get<double>(), 29.5 - wb.TotalRainfallDepth, 1e-12);
  EXPECT_GT(balance["Interception"]["value"].get<double>(), 0.0);

  ASSERT_EQ(summary["elements"].size(), run.Result.Elements.size());
  for (std::size_t i = 0; i < run.Result.Elements.size(); ++i) {
    const TElementResult& element = run.Result.Elements[i];
    const auto& e = summary["elements"][i];
    EXPECT_EQ(e["element"], element.ElementNo);
    EXPECT_EQ(e["rills_in_run"], element.Summary.RillsInRun);
    const auto& figures = e["figures"];
    EXPECT_EQ(figures["TotalRunoffVolume"]["value"], element.Summary.TotalRunoffVolume);
    EXPECT_EQ(figures["TotalRunoffVolume"]["unit"], "m^3");
    EXPECT_EQ(figures["SedimentYield"]["value"], element.Summary.SedimentYield);
    // Taken from the element result itself, while the figures above come from its Summary.
    EXPECT_EQ(figures["ContributingArea"]["value"], element.ContributingArea);
    for (const auto& [name, figure] : figures.items()) {
      // The JSON library writes NaN and infinities as null, so this also fails for a figure that
      // is not finite.
      EXPECT_TRUE(figure["value"].is_number()) << name;
      EXPECT_FALSE(figure["unit"].get<std::string>().empty()) << name;
    }
  }
  EXPECT_EQ(summary["elements"][0]["kind"], "plane");
  EXPECT_EQ(summary["elements"].back()["kind"], "channel");
}

TEST(SummaryJson, AnomalyKeepsItsErrorLines) {
  ExampleRun run;
  run.Catchment->TCatchmentRec.TimeUnits = 9;  // no such unit: the run stops in its set-up
  // run.Result was computed before the unit code changed, so the model runs again into a separate
  // result.
  const TRunResult result = RunModel(*run.Catchment, *run.Event);
  ASSERT_FALSE(result.Normal);
  const auto summary = nlohmann::json::parse(SummaryJson(result, *run.Catchment, run.Description));
  EXPECT_EQ(summary["outcome"]["normal"], false);
  EXPECT_EQ(summary["outcome"]["error_lines"].get<std::vector<std::string>>(), result.ErrorLines);
  EXPECT_FALSE(result.ErrorLines.empty());
  EXPECT_EQ(summary["catchment"]["time_unit"], "unit code 9");
  // A run without a balance gives null; zeros would read as computed figures.
  EXPECT_TRUE(summary["water_balance"].is_null());
  EXPECT_TRUE(summary["elements"].empty());
}

TEST(ScriptableOutputs, WritesBothOrReportsWhatFailedWithoutScratchFiles) {
  ExampleRun run;
  TempDir dir;
  // The returned list holds the failures, so an empty one means that both files were written.
  EXPECT_TRUE(
      WriteScriptableOutputs(dir.path(), run.Result, *run.Catchment, run.Description).empty());
  for (const char* name : ScriptableOutputFileNames) EXPECT_TRUE(fs::exists(dir.path() / name));

  TempDir second;
  // Changed after the run, so the result itself is still good and the fingerprint is what fails.
  run.Description.Inputs[0].Path = second.path() / "gone.txt";
  const auto failures =
      WriteScriptableOutputs(second.path(), run.Result, *run.Catchment, run.Description);
  // The outputs fail independently: one failure is reported, and the table is still written
  // without the summary.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("gone.txt"), std::string::npos) << failures[0];
  EXPECT_FALSE(fs::exists(second.path() / SummaryJsonFileName));
  EXPECT_TRUE(fs::exists(second.path() / HydrographTableFileName));
  // The single entry is the table, so the failed summary left no scratch file.
  EXPECT_EQ(std::distance(fs::directory_iterator(second.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace orvante
