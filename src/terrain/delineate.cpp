// orvante delineate: builds a catchment file from an elevation model (terrain_commands.h).
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/number_format.h"
#include "reports/report_files.h"
#include "services/output_transaction.h"
#include "terrain/abstraction.h"
#include "terrain/catchment_output.h"
#include "terrain/element_parameters.h"
#include "terrain/flow_routing.h"
#include "terrain/raster_io.h"
#include "terrain/terrain_commands.h"

namespace orvante::terrain {

namespace {

namespace fs = std::filesystem;

// The default channel threshold: this fraction of the catchment's area.
constexpr double DefaultThresholdFraction = 0.05;
// The default snapping radius, in cells.
constexpr double DefaultSnapCells = 3.0;

// The class layers the options name; a map without its table (or the reverse) is refused.
std::vector<TClassLayer> ClassLayers(const TDelineateOptions& options, const TGridFrame& frame) {
  std::vector<TClassLayer> layers;
  const auto add = [&](const std::string& map, const std::string& table, const std::string& field,
                       const char* mapOption, const char* tableOption) {
    // Exactly one of the pair is missing. The message puts the given option first: a table without
    // its map reads "--soil-table needs --soils".
    if (map.empty() != table.empty()) {
      throw EConvertError(std::string(map.empty() ? tableOption : mapOption) + " needs " +
                          (map.empty() ? mapOption : tableOption));
    }
    if (map.empty()) return;
    layers.push_back({map, ReadClassMap(map, frame, field), ReadClassTable(table)});
  };
  add(options.Soils, options.SoilTable, options.SoilField, "--soils", "--soil-table");
  // Land use comes after soils, so where both tables hold the same column its value is the one
  // that stays.
  add(options.Landuse, options.LanduseTable, options.LanduseField, "--landuse", "--landuse-table");
  return layers;
}

std::vector<TColumnValue> ColumnValues(const std::vector<std::string>& texts) {
  std::vector<TColumnValue> values;
  // The order is kept, and ElementRows applies the values in turn: ManningRill=0.1 followed by
  // ManningRill=0.15 leaves 0.15.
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
  // Mean plane length weighted by area: planes of 100 x 50 m and 200 x 100 m give (500000 +
  // 4000000) / 25000 = 180 m. Without planes the area is 0 and the length is set to 0 instead of
  // dividing.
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

}  // namespace

// Computes the abstraction, the rows and the whole catchment text first and touches the output
// folder afterwards, so bad input raises before an output changes. Failures up to that point keep
// their own exception type; those while writing are raised again as EOutputError.
void Delineate(const TDelineateOptions& options, bool quiet) {
  const TDem dem = ReadDem(options.Dem);
  const TFlowRouting routing = RouteFlow(dem);
  // A radius of 0 or less selects the default: 3 cells of 10 m give 30 m.
  const double radius =
      options.SnapRadius > 0.0 ? options.SnapRadius : DefaultSnapCells * dem.Frame.CellSize;
  const int outlet = SnapOutlet(dem, routing, options.Outlet[0], options.Outlet[1], radius);
  const double cellArea = dem.Frame.CellSize * dem.Frame.CellSize;
  // Accumulation counts cells, the outlet included, so times cellArea it is the catchment's area:
  // 20000 cells of 100 m2 make 2000000 m2 and a default threshold of 100000 m2. The outlet must
  // therefore be snapped first.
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
  // Header needs the finished rows, since the overland flow length is worked out from their
  // lengths and widths.
  const std::string text = CatchmentText(title, Header(options, rows), rows);

  const fs::path dir = options.OutputDir;
  std::error_code error;
  // This overload reports through error instead of throwing. A folder that already exists sets no
  // error, and is_directory settles whether the path can be used.
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir)) {
    throw EOutputError("Cannot create the output folder " + dir.string() + ": " + error.message());
  }
  // Lies in the output folder so that the rename below stays on one file system; an earlier
  // elements.gpkg remains in place until then.
  const fs::path scratch = dir / ".elements.partial.gpkg";
  try {
    WriteElementGeometries(scratch, dem.Frame, abstraction, rows);
    // Written after the GeoPackage, so that a failure in GDAL leaves an earlier catchment.txt
    // untouched.
    WriteFileReplacing(dir / "catchment.txt", text);
    fs::rename(scratch, dir / "elements.gpkg");
  } catch (const std::exception& failure) {
    // The overload with error does not throw, so a failed removal cannot hide the first failure.
    fs::remove(scratch, error);
    throw EOutputError(failure.what());
  }
  if (!quiet) std::cout << Summary(abstraction, dem.Frame, dir);
}

}  // namespace orvante::terrain
