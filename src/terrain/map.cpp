// orvante map: draws a run's element results on the element geometries (terrain_commands.h).
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/errors.h"
#include "reports/report_files.h"
#include "services/file_operations.h"
#include "services/output_transaction.h"
#include "terrain/result_map.h"
#include "terrain/terrain_commands.h"

namespace orvante::terrain {

namespace {

namespace fs = std::filesystem;

constexpr int MapPixels = 600;  // pixels of a panel's grid along the longer side of the map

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

}  // namespace

void Map(const TMapOptions& options, bool quiet) {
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
  PlaceFileCopy(image, target);
  if (!quiet) std::cout << target.string() << "\n";
}

}  // namespace orvante::terrain
