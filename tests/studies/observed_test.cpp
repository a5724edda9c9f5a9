// The observed CSV file: units converted to the working units, irregular times, missing
// values, totals alone or beside series, and an error naming file, line, column and unit or
// value for every fault.
#include "studies/observed.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace orvante {
namespace {

// The column title carries both the quantity and the unit, so each case checks that the parser
// splits the two and scales the value. The tested value stands in the second row, because the 0 in
// the first row stays 0 under any factor.
TEST(ObservedCsv, EveryUnitIsConvertedToTheWorkingUnit) {
  struct Case {
    const char* Title;
    double Value;
    TQuantity Quantity;
    double Expected;
  };
  // Worked factors: 36 m^3/h / 3600 = 0.01 m^3/s, 0.5 mm/min x 60 = 30 mm/h, 600 g/min / 1000 / 60
  // = 0.01 kg/s. A volume concentration stays a quantity of its own, since turning it into a mass
  // concentration takes a particle density.
  const Case cases[] = {
      {"discharge_m3_s", 0.002, TQuantity::Discharge, 0.002},
      {"discharge_m3_min", 0.6, TQuantity::Discharge, 0.01},
      {"discharge_m3_h", 36, TQuantity::Discharge, 0.01},
      {"discharge_l_s", 2, TQuantity::Discharge, 0.002},
      {"Discharge_L_min", 120, TQuantity::Discharge, 0.002},  // titles ignore letter case
      {"discharge_l_h", 3600, TQuantity::Discharge, 0.001},
      {"runoff_mm_h", 12, TQuantity::RunoffRate, 12},
      {"runoff_mm_min", 0.5, TQuantity::RunoffRate, 30},
      {"concentration_g_l", 20, TQuantity::MassConcentration, 20},
      {"concentration_kg_m3", 20, TQuantity::MassConcentration, 20},
      {"concentration_mg_l", 500, TQuantity::MassConcentration, 0.5},
      {"concentration_m3_m3", 0.01, TQuantity::VolumeConcentration, 0.01},
      {"sediment_kg_s", 0.5, TQuantity::SedimentDischarge, 0.5},
      {"sediment_kg_min", 3, TQuantity::SedimentDischarge, 0.05},
      {"sediment_kg_h", 36, TQuantity::SedimentDischarge, 0.01},
      {"sediment_g_s", 40, TQuantity::SedimentDischarge, 0.04},
      {"sediment_g_min", 600, TQuantity::SedimentDischarge, 0.01},
  };
  for (const Case& c : cases) {
    // std::to_string prints six decimals (0.002 becomes "0.002000"), so a new case needs a value
    // that six decimals hold exactly.
    const std::string text =
        std::string("time_min,") + c.Title + "\n0,0\n5," + std::to_string(c.Value) + "\n";
    const TObservedSeries series = ParseObservedCsv(text, "obs.csv");
    // Asserted rather than expected, because Columns[0] is read next and an empty vector must end
    // the test first.
    ASSERT_EQ(series.Columns.size(), 1u) << c.Title;
    EXPECT_EQ(series.Columns[0].Quantity, c.Quantity) << c.Title;
    // The tolerance is relative to the expected value, so small results such as 0.0005 are held as
    // tightly as 30.
    EXPECT_NEAR(*series.Columns[0].Values[1], c.Expected, 1e-12 * c.Expected) << c.Title;
  }
  // Times are kept in minutes whatever the title says: 90 s / 60 = 1.5 and 0.5 h x 60 = 30.
  const TObservedSeries seconds = ParseObservedCsv("time_s,runoff_mm_h\n90,1\n", "a");
  EXPECT_DOUBLE_EQ(seconds.Time[0], 1.5);
  const TObservedSeries hours = ParseObservedCsv("time_h,runoff_mm_h\n0.5,1\n", "a");
  EXPECT_DOUBLE_EQ(hours.Time[0], 30.0);
}

TEST(ObservedCsv, IrregularTimesMissingValuesAndTotalsBesideTheSeries) {
  // One text combines a comment before the header, semicolons, CRLF line ends, a blank line and a
  // quoted number. The last row has totals but no time, which is accepted only because its series
  // cells are empty.
  const TObservedSeries series = ParseObservedCsv(
      "# plot 3, second run\r\n"
      "time_min;discharge_l_s;concentration_g_l;total_runoff_l;soil_loss_g\r\n"
      "0;0;;;\r\n"
      "2.5;0.4;NA;;\r\n"
      "\r\n"
      "9;\"0.8\";12.5;;\r\n"
      ";;;170;1811\r\n",
      "obs.csv");
  // Three times from five lines after the header: neither the blank line nor the totals row adds
  // an entry.
  EXPECT_EQ(series.Time, (std::vector<double>{0.0, 2.5, 9.0}));
  const TObservedColumn* water = series.Water();
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->Quantity, TQuantity::Discharge);
  // Values keep one slot per time, missing or not, so index 2 is the 9 min row: 0.8 l/s / 1000 =
  // 0.0008 m^3/s.
  EXPECT_DOUBLE_EQ(*water->Values[2], 0.0008);
  const TObservedColumn* sediment = series.Sediment();
  ASSERT_NE(sediment, nullptr);
  // An empty cell and NA both give an empty optional. A zero here would pass for a measured
  // concentration.
  EXPECT_FALSE(sediment->Values[0].has_value());
  EXPECT_FALSE(sediment->Values[1].has_value());
  EXPECT_DOUBLE_EQ(*sediment->Values[2], 12.5);
  EXPECT_DOUBLE_EQ(*series.TotalRunoffVolume, 0.17);
  EXPECT_DOUBLE_EQ(*series.SoilLoss, 1.811);
}

// A time column is required only beside series columns; with totals alone, Time stays empty and
// Water() returns null.
TEST(ObservedCsv, TotalsMayStandAlone) {
  const TObservedSeries series =
      ParseObservedCsv("total_runoff_m3,soil_loss_kg\n0.1699,1.811\n", "totals.csv");
  EXPECT_TRUE(series.Columns.empty());
  EXPECT_TRUE(series.Time.empty());
  EXPECT_EQ(series.Water(), nullptr);
  EXPECT_DOUBLE_EQ(*series.TotalRunoffVolume, 0.1699);
  EXPECT_DOUBLE_EQ(*series.SoilLoss, 1.811);
}

TEST(ObservedCsv, FaultsNameFileLineColumnAndValue) {
  struct Case {
    const char* Text;
    std::vector<const char*> Expected;  // parts of the message
  };
  const Case cases[] = {
      {"time_min,flow_l_s\n", {"obs.csv:1:", "column 2 \"flow_l_s\"", "unknown column"}},
      {"time_min,discharge_l_x\n",
       {"obs.csv:1:", "\"discharge_l_x\"", "unknown unit \"l_x\" for discharge", "l_s"}},
      {"time_min,discharge_l_s\n0,1\n1,abc\n",
       {"obs.csv:3:", "column 2", "\"abc\" is not a number"}},
      {"time_min,discharge_l_s\n0,-1\n", {"obs.csv:2:", "column 2", "-1 is negative"}},
      {"time_min,discharge_l_s\n0,1\n5,1\n5,2\n", {"obs.csv:4:", "time 5 min does not follow"}},
      {"time_min,discharge_l_s,runoff_mm_h\n", {"obs.csv:1:", "column 3", "second column"}},
      {"time_min,concentration_g_l,concentration_m3_m3\n", {"column 3", "second column"}},
      {"time_min,discharge_l_s,soil_loss_kg\n0,1,2\n1,1,3\n",
       {"obs.csv:3:", "given a second time"}},
      {"discharge_l_s\n1\n", {"obs.csv:1:", "needs a time column"}},
      {"time_min\n0\n", {"obs.csv:1:", "no measurement"}},
      {"time_min,discharge_l_s\n0,1,2\n", {"obs.csv:2:", "3 cells, the header 2"}},
      {"time_min,discharge_l_s\n,1\n", {"obs.csv:2:", "without its time"}},
      {"# nothing\n", {"obs.csv", "no header"}},
  };
  for (const Case& c : cases) {
    try {
      ParseObservedCsv(c.Text, "obs.csv");
      // Reached only when the parser accepts the text. ADD_FAILURE does not return, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error for " << c.Text;
    } catch (const EConvertError& error) {
      const std::string message = error.what();
      // Each part is searched on its own, so the order of the parts within the message is not
      // checked.
      for (const char* part : c.Expected) {
        EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
      }
    }
  }
}

TEST(ObservedCsv, AFileThatCannotBeOpenedIsAnInputError) {
  EXPECT_THROW(ReadObservedCsv("/nonexistent/observed.csv"), EInOutError);
}

}  // namespace
}  // namespace orvante
