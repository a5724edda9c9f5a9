// orvante map OUTPUT_DIR ELEMENTS [-o FILE]: draws a finished run's element results (runoff
// depth, peak flow rate, sediment yield, water balance error) on the element geometries
// (src/terrain/result_map.h) as a PNG image with gnuplot, written beside FILE (default
// OUTPUT_DIR/map.png) and renamed over it. Exit status 0 when the image was written, 3 when
// it cannot be written, 2 for unusable arguments or input.
#include "cli/commands.h"
#include "cli/terrain_plugin.h"

namespace orvante::cli {

void AddMapCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "map", "Draw a run's element results on the element geometries as a PNG map");
  static terrain::TMapOptions options;
  command->add_option("OUTPUT_DIR", options.OutputDir, "output directory of a finished run")
      ->required();
  command
      ->add_option("ELEMENTS", options.Geometries,
                   "element geometries with an element field (the elements.gpkg of "
                   "orvante delineate, or GeoJSON)")
      ->required();
  command->add_option("-o,--output", options.Png, "image file (default OUTPUT_DIR/map.png)");
  command->add_option("--gnuplot", options.Gnuplot, "the gnuplot program")->capture_default_str();
  command->callback([command, &status] {
    status = StatusOf("map", [command] {
      TerrainPlugin().Map(options, Quiet(*command));
      return exit_status::Success;
    });
  });
}

}  // namespace orvante::cli
