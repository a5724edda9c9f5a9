// orvante map OUTPUT_DIR ELEMENTS [-o FILE]: draws a finished run's element results (runoff
// depth, peak flow rate, sediment yield, water balance error) on the element geometries
// (src/terrain/result_map.h) as a PNG image with gnuplot, written beside FILE (default
// OUTPUT_DIR/map.png) and renamed over it. Exit status 0 when the image was written, 3 when
// it cannot be written, 2 for unusable arguments or input.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/file_operations.h"
#include "base/errors.h"
#include "cli/commands.h"
#include "reports/report_files.h"
#include "sim/output_transaction.h"
#include "terrain/result_map.h"

namespace orvante::cli {

namespace {

namespace fs = std::filesystem;
using namespace orvante::terrain;

constexpr int MapPixels = 600;  // pixels of a panel's grid along the longer side of the map

struct TMapOptions {
  std::string OutputDir;
  std::string Geometries;
  std::string Png;
  std::string Gnuplot = "gnuplot";
};

// A scratch folder removed with its contents when it goes.
class TScratchFolder {
 public:
  TScratchFolder()
      : path_(fs::temp_directory_path() / ("orvante-map-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

int Map(const TMapOptions& options, bool quiet) {
  const fs::path outputDir = fs::absolute(options.OutputDir);
  const auto results = ReadElementResults(outputDir / "summary.json");
  const TResultGrid grid = RasterizeResults(options.Geometries, results, MapPixels);
  const fs::path target = options.Png.empty() ? outputDir / "map.png" : fs::absolute(options.Png);
  TScratchFolder scratch;
  const fs::path image = scratch.Path() / "map.png";
  WriteResultMatrices(grid, scratch.Path());
  const fs::path script = scratch.Path() / "map.gnuplot";
  WriteFileReplacing(script,
                     ResultMapScript(grid, scratch.Path(), image,
                                     "Element results of " + outputDir.filename().string()));
  // gnuplot's warnings about the pixels outside every element are its normal chatter: what
  // it wrote is shown only when it drew nothing.
  const TProgramOutput drawn = CaptureProgramOutput(options.Gnuplot, {script.string()});
  if (drawn.Status != 0 || !fs::is_regular_file(image)) {
    throw EInOutError("gnuplot did not draw the map (exit status " + std::to_string(drawn.Status) +
                      "): " + drawn.Text);
  }
  std::ifstream file(image, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  try {
    WriteFileReplacing(target, bytes);
  } catch (const EInOutError& error) {
    throw EOutputError(error.what());
  }
  if (!quiet) std::cout << target.string() << "\n";
  return exit_status::Success;
}

}  // namespace

void AddMapCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "map", "Draw a run's element results on the element geometries as a PNG map");
  static TMapOptions options;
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
    status = StatusOf("map", [command] { return Map(options, Quiet(*command)); });
  });
}

}  // namespace orvante::cli
