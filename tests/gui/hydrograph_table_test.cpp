// Reading the data rows of a hydrograph file for the graph window's chart.
#include "gui/hydrograph_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "support/sim_fixture.h"

namespace orvante::gui {
namespace {

using orvante::testing::TempDir;

// The heading of a hydrograph file as the run writes it, then `rows`.
std::filesystem::path WriteHydrograph(const TempDir& dir, const std::string& rows) {
  const std::filesystem::path path = dir / "element-1-hydsed.xls";
  std::ofstream(path, std::ios::binary)
      << "#\tORVANTE 2010 ---\r\n#\tHydrograph for element: 1\r\n#\r\n"
         "#\tTime(min)\tRain(mm/h)\tInfiltration(mm/h)\tRunoff(mm/h)\tDischarge(m^3/min)\t"
         "Sediment Coc.(m^3/m^3)\tSediment disch.(kg/min)\r\n"
      << rows;
  return path;
}

TEST(HydrographTable, ReadsTheSevenColumnsOfEveryDataRow) {
  TempDir dir;
  const auto path = WriteHydrograph(dir,
                                    "0.25\t72.00000000\t10.5\t61.5\t0.0123\t1.5E-03\t2.25\r\n"
                                    "0.50\t0\t0\t0\t0\t0\t0\r\n");

  const std::vector<THydrographRow> rows = ReadHydrographRows(path);

  ASSERT_EQ(rows.size(), 2u);
  // Values stay in file order, so discharge 0.0123 comes before concentration 1.5e-3, which the
  // file spells "1.5E-03".
  EXPECT_EQ(rows[0], (THydrographRow{0.25, 72.0, 10.5, 61.5, 0.0123, 1.5e-3, 2.25}));
  EXPECT_EQ(rows[1][0], 0.5);
}

TEST(HydrographTable, AMalformedRowNamesTheFileTheLineAndTheValue) {
  TempDir dir;
  const struct {
    const char* Row;
    // The message's tail after the path, which varies with the temporary folder.
    const char* Expected;
  } cases[] = {{"0.25\t72\t1\tnan\t0\t0\t0\r\n", ":5: \"nan\" is not a finite number"},
               {"0.25\t72\t1\t2\t0\t0\r\n", ":5: 6 values where 7 are needed"},
               {"0.25\t72\t1\t2\t0\t0\t0\t9\r\n", ":5: more than 7 values, extra value \"9\""}};
  for (const auto& c : cases) {
    // Each pass overwrites the same file, so a case sees its own row alone.
    const auto path = WriteHydrograph(dir, c.Row);
    try {
      ReadHydrographRows(path);
      // Reached only when nothing was thrown; without it, an accepted bad row would pass
      // unnoticed.
      ADD_FAILURE() << c.Row;
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), path.string() + c.Expected);
    }
  }
}

TEST(HydrographTable, AMissingFileIsAnInputError) {
  TempDir dir;
  EXPECT_THROW(ReadHydrographRows(dir / "element-9-hydsed.xls"), EInOutError);
}

}  // namespace
}  // namespace orvante::gui
