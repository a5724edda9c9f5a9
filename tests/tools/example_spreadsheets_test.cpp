// The stress example as spreadsheets (.xls, .xlsx, .ods, made by
// tests/fixtures/spreadsheets/make_example_spreadsheets.py): converted and cleaned as the
// loading window does it, they read to the same catchment and event records as the
// example's text files.
#include <gtest/gtest.h>

#include <fstream>

#include "data/element_columns.h"
#include "data/readers.h"
#include "services/spreadsheet_loading.h"
#include "spreadsheet.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::TempDir;

// Each test reads the text example once as the expected record, then takes the three workbook
// formats in turn through ConvertAndClean into a temporary file and compares what the reader makes
// of it, field by field. Both sides go through the same reader, so a mismatch points to the
// conversion or cleaning. The formats share one temporary file name, so each must be converted
// before it is read.
const std::filesystem::path Fixtures = std::filesystem::path(ORVANTE_FIXTURES) / "spreadsheets";
const std::filesystem::path Examples =
    std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples" / "stress";

// The spreadsheet's first sheet, converted in-process and cleaned, written to `text`.
void ConvertAndClean(const std::filesystem::path& spreadsheet, const std::filesystem::path& text) {
  // Binary mode keeps the explicit "\r\n" unchanged on every platform. The stream closes on
  // return, so the text is complete before the caller reads it.
  std::ofstream out(text, std::ios::binary);
  for (const std::string& line : CleanConvertedLines(SpreadsheetToLines(spreadsheet))) {
    out << line << "\r\n";
  }
}

TEST(ExampleSpreadsheets, CatchmentReadsToTheSameRecords) {
  TempDir dir;
  auto expected = std::make_unique<TCatchment>();
  ReadCatchment(*expected, (Examples / "catchment.txt").string());
  const TCatchmentRec& want = expected->TCatchmentRec;

  for (const char* name :
       {"example-catchment.xls", "example-catchment.xlsx", "example-catchment.ods"}) {
    // The assertions below don't name the workbook; the trace adds it to their failure messages.
    SCOPED_TRACE(name);
    ConvertAndClean(Fixtures / name, dir / "temp_catch.csv");
    // A new object for each format, so values read from the previous workbook cannot hide a field
    // this one fails to fill.
    auto catchment = std::make_unique<TCatchment>();
    ReadCatchment(*catchment, (dir / "temp_catch.csv").string());

    const TCatchmentRec& got = catchment->TCatchmentRec;
    // Fatal, because the loop below indexes both element arrays up to this count; a mismatch also
    // ends the test before the remaining formats.
    ASSERT_EQ(got.ElementCount, want.ElementCount);
    EXPECT_EQ(got.OverlandFlowLength, want.OverlandFlowLength);
    EXPECT_EQ(got.SimulationTime, want.SimulationTime);
    EXPECT_EQ(got.TimeStep, want.TimeStep);
    EXPECT_EQ(got.AirTemperature, want.AirTemperature);
    EXPECT_EQ(got.TimeUnits, want.TimeUnits);
    EXPECT_EQ(got.SedimentLevel, want.SedimentLevel);
    EXPECT_EQ(got.ErosionOption, want.ErosionOption);
    EXPECT_EQ(got.InfiltrationModel, want.InfiltrationModel);
    for (int i = 0; i < want.ElementCount; ++i) {
      const TElement& a = catchment->Arr_elements[i];
      const TElement& b = expected->Arr_elements[i];
      EXPECT_EQ(a.ElementKind, b.ElementKind) << "element " << i + 1;
      // Real and Integer are member pointers, compared only when set. The table drives the check,
      // so a column added to it is covered here without a change.
      for (const TElementColumn& column : ElementColumns()) {
        if (column.Real) {
          EXPECT_EQ(a.*column.Real, b.*column.Real) << column.Field;
        }
        if (column.Integer) {
          EXPECT_EQ(a.*column.Integer, b.*column.Integer) << column.Field;
        }
      }
      for (const TElementExtraField& field : ElementExtraFields()) {
        if (field.Real) {
          EXPECT_EQ(a.*field.Real, b.*field.Real) << field.Field;
        }
        if (field.Integer) {
          EXPECT_EQ(a.*field.Integer, b.*field.Integer) << field.Field;
        }
      }
    }
  }
}

TEST(ExampleSpreadsheets, RainfallReadsToTheSameRecords) {
  TempDir dir;
  auto expected = std::make_unique<TEvent>();
  ReadRainfall(*expected, (Examples / "rainfall.txt").string());

  for (const char* name :
       {"example-rainfall.xls", "example-rainfall.xlsx", "example-rainfall.ods"}) {
    SCOPED_TRACE(name);
    ConvertAndClean(Fixtures / name, dir / "temp_rain.csv");
    auto event = std::make_unique<TEvent>();
    ReadRainfall(*event, (dir / "temp_rain.csv").string());

    // Fatal for the same reason: the expected count bounds the reads from both events.
    ASSERT_EQ(event->PairCount, expected->PairCount);
    EXPECT_EQ(event->SeriesCount, expected->SeriesCount);
    // Rows count from 1 through PairCount, so three pairs are rows 1, 2 and 3. Only index 1 of the
    // time and rain columns is compared.
    for (int row = 1; row <= expected->PairCount; ++row) {
      EXPECT_EQ(event->TimeColumn[1][row], expected->TimeColumn[1][row]) << "row " << row;
      EXPECT_EQ(event->RainColumn[1][row], expected->RainColumn[1][row]) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace orvante
