// orvante delineate DEM --outlet X,Y -o DIR: builds a catchment file from an elevation model.
// Fills depressions, routes flow (D8), snaps the outlet to the cell of largest accumulation
// within --snap-radius, extracts the channels whose contributing area reaches --threshold and
// abstracts the catchment into planes and channels (src/terrain/abstraction.h); parameters
// come from the defaults, the soil and land-use class maps with their tables, and --set-plane
// and --set-channel. Writes DIR/catchment.txt and DIR/elements.gpkg, each whole (written
// beside its name and renamed over it), and prints a summary. Exit status 0 when both were
// written, 3 when DIR cannot be written, 2 for unusable arguments or input.
#include "cli/commands.h"
#include "cli/terrain_plugin.h"

namespace orvante::cli {

void AddDelineateCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "delineate", "Build a catchment file of planes and channels from an elevation model");
  static terrain::TDelineateOptions options;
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
    status = StatusOf("delineate", [command] {
      TerrainPlugin().Delineate(options, Quiet(*command));
      return exit_status::Success;
    });
  });
}

}  // namespace orvante::cli
