// orvante delineate DEM --outlet X,Y -o DIR: builds a catchment file from an elevation model.
// Fills depressions, routes flow (D8), snaps the outlet to the cell of largest accumulation
// within --snap-radius, extracts the channels whose contributing area reaches --threshold and
// abstracts the catchment into planes and channels (src/terrain/abstraction.h); parameters
// come from the defaults, the soil and land-use class maps with their tables, and --set-plane
// and --set-channel. Writes DIR/catchment.txt and DIR/elements.gpkg, each whole (written
// beside its name and renamed over it), and prints a summary. Exit status 0 when both were
// written, 3 when DIR cannot be written, 2 for unusable arguments or input.
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/number_format.h"
#include "cli/commands.h"
#include "reports/report_files.h"
#include "sim/output_transaction.h"
#include "terrain/abstraction.h"
#include "terrain/catchment_output.h"
#include "terrain/element_parameters.h"
#include "terrain/flow_routing.h"
#include "terrain/raster_io.h"

namespace orvante::cli {

namespace {

namespace fs = std::filesystem;
using namespace orvante::terrain;

// The default channel threshold: this fraction of the catchment's area.
constexpr double DefaultThresholdFraction = 0.05;
// The default snapping radius, in cells.
constexpr double DefaultSnapCells = 3.0;

struct TDelineateOptions {
  std::string Dem;
  std::vector<double> Outlet;
  double Threshold = 0.0;   // [m^2]; 0: DefaultThresholdFraction of the catchment
  double SnapRadius = 0.0;  // [m]; 0: DefaultSnapCells cells
  std::string Soils, SoilTable, SoilField;
  std::string Landuse, LanduseTable, LanduseField;
  std::vector<std::string> PlaneValues, ChannelValues;
  double Duration = 120.0;  // [min]
  double TimeStep = 0.25;   // [min]
  std::string OutputDir;
};

// The class layers the options name; a map without its table (or the reverse) is refused.
std::vector<TClassLayer> ClassLayers(const TDelineateOptions& options, const TGridFrame& frame) {
  std::vector<TClassLayer> layers;
  const auto add = [&](const std::string& map, const std::string& table, const std::string& field,
                       const char* mapOption, const char* tableOption) {
    if (map.empty() != table.empty()) {
      throw EConvertError(std::string(map.empty() ? tableOption : mapOption) + " needs " +
                          (map.empty() ? mapOption : tableOption));
    }
    if (map.empty()) return;
    layers.push_back({map, ReadClassMap(map, frame, field), ReadClassTable(table)});
  };
  add(options.Soils, options.SoilTable, options.SoilField, "--soils", "--soil-table");
  add(options.Landuse, options.LanduseTable, options.LanduseField, "--landuse", "--landuse-table");
  return layers;
}

std::vector<TColumnValue> ColumnValues(const std::vector<std::string>& texts) {
  std::vector<TColumnValue> values;
  for (const std::string& text : texts) values.push_back(ParseColumnValue(text));
  return values;
}

TCatchmentRec Header(const TDelineateOptions& options, const std::vector<TElement>& rows) {
  TCatchmentRec header;
  double planeArea = 0.0;
  double weightedLength = 0.0;
  for (const TElement& row : rows) {
    if (row.ElementKind != TElementKind::Plane) continue;
    planeArea += row.Length * row.Width;
    weightedLength += row.Length * row.Length * row.Width;
  }
  header.OverlandFlowLength = planeArea > 0.0 ? weightedLength / planeArea : 0.0;
  header.SimulationTime = options.Duration;
  header.TimeStep = options.TimeStep;
  header.AirTemperature = 18.0;
  header.TimeUnits = 2;  // minutes
  header.SedimentLevel = 2;
  header.ErosionOption = 0;
  header.InfiltrationModel = 0;
  return header;
}

std::string Summary(const TAbstraction& abstraction, const TGridFrame& frame, const fs::path& dir) {
  int planes = 0;
  int channels = 0;
  for (const TAbstractElement& element : abstraction.Elements) {
    (element.Kind == TElementKind::Plane ? planes : channels) += 1;
  }
  const double area = abstraction.CatchmentArea;
  std::ostringstream text;
  text << "Outlet: cell at " << FormatFixed(frame.X(abstraction.Outlet), 15, 2) << ","
       << FormatFixed(frame.Y(abstraction.Outlet), 15, 2) << " (row "
       << frame.Row(abstraction.Outlet) + 1 << ", column " << frame.Col(abstraction.Outlet) + 1
       << ")\n"
       << "Catchment area: " << FormatFixed(area, 15, 0) << " m2 ("
       << FormatFixed(area / 1e4, 15, 3) << " ha)\n"
       << "Channel threshold: " << FormatFixed(abstraction.Threshold, 15, 0) << " m2\n"
       << "Elements: " << abstraction.Elements.size() << " (" << planes << " planes, " << channels
       << " channels)\n"
       << "Channel length: " << FormatFixed(abstraction.ChannelLength(), 15, 1) << " m\n"
       << "Area in no plane (channel cells): " << FormatFixed(abstraction.LostArea(), 15, 0)
       << " m2 (" << FormatFixed(100.0 * abstraction.LostArea() / area, 15, 1) << " %)\n"
       << "Wrote " << (dir / "catchment.txt").string() << " and "
       << (dir / "elements.gpkg").string() << "\n";
  return text.str();
}

int Delineate(const TDelineateOptions& options, bool quiet) {
  const TDem dem = ReadDem(options.Dem);
  const TFlowRouting routing = RouteFlow(dem);
  const double radius =
      options.SnapRadius > 0.0 ? options.SnapRadius : DefaultSnapCells * dem.Frame.CellSize;
  const int outlet = SnapOutlet(dem, routing, options.Outlet[0], options.Outlet[1], radius);
  const double cellArea = dem.Frame.CellSize * dem.Frame.CellSize;
  const double threshold = options.Threshold > 0.0
                               ? options.Threshold
                               : DefaultThresholdFraction * cellArea * routing.Accumulation[outlet];
  const TAbstraction abstraction = AbstractCatchment(dem, routing, outlet, threshold);
  const std::vector<TElement> rows =
      ElementRows(abstraction, dem.Frame, ClassLayers(options, dem.Frame),
                  ColumnValues(options.PlaneValues), ColumnValues(options.ChannelValues));
  const std::string title = "Delineated from " + fs::path(options.Dem).filename().string() +
                            " at the outlet " + FormatGeneral(options.Outlet[0]) + "," +
                            FormatGeneral(options.Outlet[1]);
  const std::string text = CatchmentText(title, Header(options, rows), rows);

  const fs::path dir = options.OutputDir;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir)) {
    throw EOutputError("Cannot create the output folder " + dir.string() + ": " + error.message());
  }
  const fs::path scratch = dir / ".elements.partial.gpkg";
  try {
    WriteElementGeometries(scratch, dem.Frame, abstraction, rows);
    WriteFileReplacing(dir / "catchment.txt", text);
    fs::rename(scratch, dir / "elements.gpkg");
  } catch (const std::exception& failure) {
    fs::remove(scratch, error);
    throw EOutputError(failure.what());
  }
  if (!quiet) std::cout << Summary(abstraction, dem.Frame, dir);
  return exit_status::Success;
}

}  // namespace

void AddDelineateCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "delineate", "Build a catchment file of planes and channels from an elevation model");
  static TDelineateOptions options;
  command
      ->add_option("DEM", options.Dem,
                   "elevation model in projected coordinates in metres (GeoTIFF, ASCII grid, "
                   "any raster GDAL reads)")
      ->required();
  command->add_option("--outlet", options.Outlet, "outlet easting and northing [m]: X,Y")
      ->required()
      ->expected(2)
      ->delimiter(',');
  command
      ->add_option("--threshold", options.Threshold,
                   "contributing area [m2] at which a channel starts (default 5 % of the "
                   "catchment's area)")
      ->check(CLI::PositiveNumber);
  command
      ->add_option("--snap-radius", options.SnapRadius,
                   "the outlet moves to the cell of largest contributing area within this "
                   "distance [m] (default 3 cells)")
      ->check(CLI::PositiveNumber);
  command->add_option("--soils", options.Soils, "soil class map (raster or polygons)");
  command->add_option("--soil-table", options.SoilTable,
                      "CSV: class, then columns of the catchment file titled as in it");
  command->add_option("--soil-field", options.SoilField,
                      "field of the soil polygons holding the class (default the first)");
  command->add_option("--landuse", options.Landuse, "land-use class map (raster or polygons)");
  command->add_option("--landuse-table", options.LanduseTable,
                      "CSV like --soil-table; its columns override the soil table's");
  command->add_option("--landuse-field", options.LanduseField,
                      "field of the land-use polygons holding the class (default the first)");
  command->add_option("--set-plane", options.PlaneValues,
                      "TITLE=VALUE for every plane, after the tables (repeatable)");
  command->add_option("--set-channel", options.ChannelValues,
                      "TITLE=VALUE for every channel, after the tables (repeatable)");
  command->add_option("--duration", options.Duration, "simulated time [min] in the header")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  command->add_option("--time-step", options.TimeStep, "time step [min] in the header")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  command
      ->add_option("-o,--output", options.OutputDir, "folder for catchment.txt and elements.gpkg")
      ->required();
  command->callback([command, &status] {
    status = StatusOf("delineate", [command] { return Delineate(options, Quiet(*command)); });
  });
}

}  // namespace orvante::cli
