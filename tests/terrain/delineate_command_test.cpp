// orvante delineate through the command line: the V valley's table and its run against the
// hand-made V catchment, class tables weighted by area, the real gully DEM of the example, and
// the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/number_format.h"
#include "data/element_columns.h"
#include "data/readers.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "synthetic_dem.h"
#include "terrain/element_parameters.h"

namespace orvante {
namespace {

using testing::RunCli;
using testing::TempDir;
namespace fs = std::filesystem;

// Ends with a slash because file names are appended to it as plain text. The folder supplies the
// reference catchment.txt and rainfall.txt.
const std::string BenchV = std::string(ORVANTE_SOURCE_DIR) + "/tests/cases/bench-vcatchment/";
const std::string GullyDem =
    std::string(ORVANTE_SOURCE_DIR) + "/examples/terrain/west_bijou_gully_3m.asc";

// The outlet argument at the centre of the cell (row, col) of dem.
std::string OutletAt(const terrain::TDem& dem, int row, int col) {
  // Cells are numbered row by row: row 49, column 40 of a grid 81 columns wide is cell 49 * 81 +
  // 40 = 4009.
  const int cell = row * dem.Frame.Cols + col;
  return std::to_string(dem.Frame.X(cell)) + "," + std::to_string(dem.Frame.Y(cell));
}

std::unique_ptr<TCatchment> ReadBack(const fs::path& path) {
  auto catchment = std::make_unique<TCatchment>();
  ReadCatchment(*catchment, path.string());
  return catchment;
}

// The soil class table with the values of the bench V catchment's planes under class 1, and
// the --set-channel arguments for the columns in which its channel differs.
struct TBenchParameters {
  std::string Table;
  std::vector<std::string> ChannelArguments;
};
// Walks the column list once, building the title line and the value line side by side so that they
// stay aligned, and collects the channel's deviations on the way.
TBenchParameters BenchParameters() {
  const auto bench = ReadBack(BenchV + "catchment.txt");
  // The bench lists its planes before the channel, so index 0 is a plane and index 2 the channel.
  // The second plane is not read; both delineated planes get the first one's values through class
  // 1.
  const TElement& plane = bench->Arr_elements[0];
  const TElement& channel = bench->Arr_elements[2];
  std::string titles = "class";
  std::string values = "1";
  TBenchParameters result;
  for (const TElementColumn& column : ElementColumns()) {
    // Must come before value() is used: the lambda takes every type other than Real for Integer
    // and would read through the wrong member pointer for any other column.
    if (column.Type != TColumnType::Real && column.Type != TColumnType::Integer) continue;
    // Columns derived from the terrain have to stay out, since the command refuses a class table
    // that names one (see the case TerrainColumnInTable).
    if (terrain::TerrainGiven(column)) continue;
    const auto value = [&](const TElement& e) {
      return column.Type == TColumnType::Real ? e.*column.Real : e.*column.Integer;
    };
    titles += std::string(",") + column.Field;
    // The text must read back to the same number, because the table test compares SatConductivity,
    // ManningRill and BottomWidth with EXPECT_EQ and no tolerance.
    values += "," + FormatRoundTrip(value(plane));
    if (value(channel) != value(plane)) {
      result.ChannelArguments.push_back("--set-channel");
      result.ChannelArguments.push_back(std::string(column.Field) + "=" +
                                        FormatRoundTrip(value(channel)));
    }
  }
  result.Table = titles + "\n" + values + "\n";
  return result;
}

// Delineates the V valley into dir/out with a soil map of class 1 everywhere and the bench
// parameters; returns the command's result.
testing::TRunResult DelineateVValley(const TempDir& dir) {
  // The threshold must lie between the area of a 40-cell hillslope row and that of the 81 cells
  // draining through the channel's first cell. At 20 m cells these are 16,000 and 32,400 m2, so
  // 20000 makes the valley floor a channel from its top row and leaves the slopes as planes.
  const terrain::TDem dem = testing::VValley();
  const std::string demPath = dir.Write("v.asc", testing::AsciiGrid(dem));
  const std::string soils =
      dir.Write("soils.asc", testing::AsciiGrid(dem, [](int) { return "1"; }));
  const TBenchParameters bench = BenchParameters();
  std::vector<std::string> arguments{"delineate",    demPath,
                                     "--outlet",     OutletAt(dem, testing::VRows - 1, 40),
                                     "--threshold",  "20000",
                                     "--soils",      soils,
                                     "--soil-table", dir.Write("soils.csv", bench.Table),
                                     "-o",           (dir / "out").string()};
  arguments.insert(arguments.end(), bench.ChannelArguments.begin(), bench.ChannelArguments.end());
  return RunCli(arguments);
}

// The outlet is the last element, since elements are numbered after those draining into them. A
// missing or empty summary makes parse throw, so a run without results fails the test instead of
// counting as volume 0.
double OutletVolume(const fs::path& outputDir) {
  std::ifstream in(outputDir / "summary.json");
  const auto summary = nlohmann::json::parse(in);
  return summary["elements"].back()["figures"]["TotalRunoffVolume"]["value"].get<double>();
}

TEST(Delineate, VValleyTableMatchesTheConstructionAndReadsBack) {
  TempDir dir;
  const auto result = DelineateVValley(dir);
  // Stops here on failure, as the steps below read files that only a successful command leaves.
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_NE(result.Out.find("Elements: 3 (2 planes, 1 channels)"), std::string::npos) << result.Out;
  const auto catchment = ReadBack(dir / "out" / "catchment.txt");
  ASSERT_EQ(catchment->TCatchmentRec.ElementCount, 3);
  const auto bench = ReadBack(BenchV + "catchment.txt");
  // Element by element in file order: sizes may differ by one cell, the resolution of the grid,
  // and slopes by 2 %. The links and the values passed through the soil table and --set-channel
  // must match exactly.
  for (int i = 0; i < 3; ++i) {
    const TElement& got = catchment->Arr_elements[i];
    const TElement& want = bench->Arr_elements[i];
    SCOPED_TRACE("element " + std::to_string(i + 1));
    EXPECT_EQ(got.ElementKind, want.ElementKind);
    EXPECT_NEAR(got.Length, want.Length, testing::VCell);
    EXPECT_NEAR(got.Width, want.Width, testing::VCell);
    EXPECT_NEAR(got.RillSlope, want.RillSlope, 0.02 * want.RillSlope);
    EXPECT_EQ(got.RightPlane, want.RightPlane);
    EXPECT_EQ(got.LeftPlane, want.LeftPlane);
    EXPECT_EQ(got.SatConductivity, want.SatConductivity);
    EXPECT_EQ(got.ManningRill, want.ManningRill);
    EXPECT_EQ(got.BottomWidth, want.BottomWidth);
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "out" / "elements.gpkg"));
  // The partial name must be gone once the command has succeeded, leaving just the finished
  // elements.gpkg.
  EXPECT_FALSE(fs::exists(dir / "out" / ".elements.partial.gpkg"));
}

// Both runs take the bench's header (10 s steps over 3 h); the delineated catchment's outlet
// volume equals the hand-made one's within 1 %.
TEST(Delineate, VValleyRunsLikeTheHandMadeVCatchment) {
  TempDir dir;
  ASSERT_EQ(DelineateVValley(dir).Status, 0);
  std::ifstream delineated(dir / "out" / "catchment.txt");
  std::ifstream hand(BenchV + "catchment.txt");
  std::string line, benchHeader, text;
  std::getline(hand, benchHeader);
  std::getline(hand, benchHeader);
  for (int n = 1; std::getline(delineated, line); ++n) text += (n == 2 ? benchHeader : line) + "\n";
  const std::string catchment = dir.Write("v.txt", text);
  const auto ours =
      RunCli({"run", catchment, BenchV + "rainfall.txt", "--output", (dir / "ours").string()});
  ASSERT_EQ(ours.Status, 0) << ours.Err;
  const auto theirs = RunCli({"run", BenchV + "catchment.txt", BenchV + "rainfall.txt", "--output",
                              (dir / "hand").string()});
  ASSERT_EQ(theirs.Status, 0) << theirs.Err;
  const double hand_made = OutletVolume(dir / "hand");
  // Without this check two runs with no runoff at all would agree, as the tolerance below would be
  // 0 too.
  EXPECT_GT(hand_made, 0.0);
  EXPECT_NEAR(OutletVolume(dir / "ours"), hand_made, 0.01 * hand_made);
}

TEST(Delineate, ClassValuesAreWeightedByAreaAndLaterTablesOverride) {
  TempDir dir;
  const terrain::TDem dem = testing::VValley();
  // The eastern plane: soil a in its upper 10 rows, b in the 40 below; land use sets Porosity.
  const std::string soils = dir.Write("soils.asc", testing::AsciiGrid(dem, [&](int cell) {
                                        return dem.Frame.Row(cell) < 10 ? "7" : "8";
                                      }));
  const std::string landuse =
      dir.Write("landuse.asc", testing::AsciiGrid(dem, [](int) { return "3"; }));
  // Porosity is 0.3 in both soils and 0.5 in the land use table, so a soil value that was not
  // overridden shows at once. The first column is titled "class" in one table and "id" in the
  // other.
  const auto result = RunCli(
      {"delineate", dir.Write("v.asc", testing::AsciiGrid(dem)), "--outlet",
       OutletAt(dem, testing::VRows - 1, 40), "--threshold", "20000", "--soils", soils,
       "--soil-table",
       dir.Write("s.csv", "class,SatConductivity,Porosity,LeafShape\n7,10,0.3,1\n8,20,0.3,2\n"),
       "--landuse", landuse, "--landuse-table", dir.Write("l.csv", "id,Porosity\n3,0.5\n"),
       "--set-channel", "SatConductivity=1", "-o", (dir / "out").string()});
  ASSERT_EQ(result.Status, 0) << result.Err;
  const auto catchment = ReadBack(dir / "out" / "catchment.txt");
  const TElement& plane = catchment->Arr_elements[1];
  // Ten rows at 10 and forty at 20 give (100 + 800) / 50 = 18. LeafShape is an integer code, for
  // which the mean 1.8 would mean nothing, so class 8 with its 40 rows decides.
  EXPECT_DOUBLE_EQ(plane.SatConductivity, (10.0 * 10 + 20.0 * 40) / 50);
  EXPECT_EQ(plane.LeafShape, 2) << "the class covering most of the plane";
  EXPECT_DOUBLE_EQ(plane.Porosity, 0.5);
  // The channel crosses both soils, whose values are 10 and 20, so exactly 1 can only come from
  // --set-channel.
  EXPECT_DOUBLE_EQ(catchment->Arr_elements[2].SatConductivity, 1.0);
}

// The gully DEM of the example is clipped to its catchment's divide by its provider: its 1088
// cells with data (9,792 m2) are the catchment. Delineated from its lowest cell, the area is
// within 2 % of that, and the catchment runs normally with the example's rainfall.
TEST(Delineate, RealGullyCatchmentHasTheAreaOfItsClippedDemAndRuns) {
  TempDir dir;
  // No threshold and no class maps are passed, so this case also covers the command's defaults.
  const auto result = RunCli(
      {"delineate", GullyDem, "--outlet", "559820.5,4380239.5", "-o", (dir / "gully").string()});
  ASSERT_EQ(result.Status, 0) << result.Err;
  const auto area = result.Out.find("Catchment area: ");
  // Must stop the test: npos + 16 would wrap round to 15 and the number would be read from
  // unrelated text.
  ASSERT_NE(area, std::string::npos) << result.Out;
  // The label is 16 characters long, and stod stops at the first character after the number.
  // Accepted are 9,596.16 to 9,987.84 m2.
  EXPECT_NEAR(std::stod(result.Out.substr(area + 16)), 9792.0, 0.02 * 9792.0) << result.Out;
  const auto run = RunCli({"run", (dir / "gully" / "catchment.txt").string(),
                           std::string(ORVANTE_SOURCE_DIR) + "/examples/rainfall.txt", "--output",
                           (dir / "run").string()});
  EXPECT_EQ(run.Status, 0) << run.Err << run.Out;
  EXPECT_NE(run.Out.find("NORMAL"), std::string::npos) << run.Out;
}

// One refused call. An empty string keeps that part of the call valid or leaves it out, so each
// case spoils one thing only.
struct TRefusal {
  // Becomes part of the test's name, so it may hold letters and digits but no spaces.
  const char* Name;
  std::string Prj;     // beside the DEM; empty: none
  std::string Outlet;  // "": the V valley's outlet
  std::string Table;   // the soil table; "": no soil map
  const char* Message;
};

class DelineateRefuses : public ::testing::TestWithParam<TRefusal> {};

TEST_P(DelineateRefuses, WithAMessageNamingTheCause) {
  const TRefusal& c = GetParam();
  TempDir dir;
  const terrain::TDem dem = testing::VValley();
  const std::string demPath = dir.Write("v.asc", testing::AsciiGrid(dem));
  // Shares the stem of v.asc, which ties the coordinate system to the elevation model without an
  // argument.
  if (!c.Prj.empty()) dir.Write("v.prj", c.Prj);
  std::vector<std::string> arguments{
      "delineate",   demPath,
      "--outlet",    c.Outlet.empty() ? OutletAt(dem, testing::VRows - 1, 40) : c.Outlet,
      "--threshold", "20000",
      "-o",          (dir / "out").string()};
  // Columns from 60 on are class 42, so a table with a row for class 1 alone leaves part of the
  // eastern plane without values.
  if (!c.Table.empty()) {
    arguments.insert(
        arguments.end(),
        {"--soils",
         dir.Write("s.asc",
                   testing::AsciiGrid(
                       dem, [&](int cell) { return dem.Frame.Col(cell) < 60 ? "1" : "42"; })),
         "--soil-table", dir.Write("s.csv", c.Table)});
  }
  const auto result = RunCli(arguments);
  // Status 2 is the command's own refusal; a program that was killed or never started would give
  // -1 from RunCli.
  EXPECT_EQ(result.Status, 2) << result.Err;
  EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
  EXPECT_FALSE(fs::exists(dir / "out" / "catchment.txt"));
}

// The last two tables have rows for both 1 and 42, so that the missing class cannot be the cause
// of their refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelineateRefuses,
    ::testing::Values(
        TRefusal{"GeographicCrs",
                 "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                 "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
                 "", "", "is in geographic coordinates"},
        TRefusal{"OutletOutside", "", "1,2", "", "The outlet 1,2 lies outside the elevation model"},
        TRefusal{"ClassWithoutRow", "", "", "class,SatConductivity\n1,5\n",
                 "Class 42 of the class map"},
        TRefusal{"TerrainColumnInTable", "", "", "class,Length\n1,5\n42,5\n",
                 "the title Length comes from the terrain"},
        TRefusal{"NotANumber", "", "", "class,Porosity\n1,x\n42,0.4\n",
                 "Porosity of class 1 is x, not a finite number"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace orvante
