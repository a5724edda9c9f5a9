// orvante plot OUTPUT_DIR ELEMENT: draws a graph of the hydrograph file
// OUTPUT_DIR/element-ELEMENT-hydsed.xls of a finished run as a PNG image (1024 x 768) with
// gnuplot, through the same script as the desktop program's graph window (the script stays in
// OUTPUT_DIR as output.gnuplot). OUTPUT_DIR is locked while it is read and written, so a run
// committing into it refuses the plot (and is refused while the plot lasts). No file is written
// through a link: the script is made in the scratch folder of the output transaction and
// renamed over output.gnuplot, an image named by --png is written beside its target and renamed
// over it, so a full disk leaves both as they were. Exit status 0 when the image was written, 3
// when OUTPUT_DIR is locked by a run, unusable or full (with the system's reason), 2 otherwise.
#include <iostream>
#include <optional>
#include <string>

#include "base/file_writing.h"
#include "cli/commands.h"
#include "services/gnuplot_script.h"
#include "services/output_transaction.h"

namespace orvante::cli {

namespace {

struct TPlotOptions {
  std::string OutputDir;
  int Element = 0;
  int FirstSeries = 3;   // water discharge
  int SecondSeries = 0;  // none
  std::string Png;
  std::string CatchmentName;
  std::string RainfallName;
  std::string Gnuplot = "gnuplot";
};

constexpr int PngOutput = 2;
constexpr const char* ScriptFileName = GraphScriptFileName;

namespace fs = std::filesystem;

// Writes plot's script into the scratch folder of output, under a name relative to the output
// folder (so that the script's own folder, which it changes to, is the output folder). Raises
// EOutputError naming output.gnuplot and the system's reason when it cannot be written.
void WriteGraphScript(gnuplot& plot, const TOutputTransaction& output) {
  const fs::path name = output.ScratchDirectory().filename() / ScriptFileName;
  try {
    plot.WriteScript(output.OutputDirectory(), name.string(),
                     output.OutputDirectory() / ScriptFileName);
  } catch (const EInOutError& error) {
    throw EOutputError(error.what());
  }
}

// Writes the script, runs gnuplot and puts the image where asked. False after a message.
bool Plot(const TPlotOptions& options) {
  const fs::path outputDir = fs::absolute(options.OutputDir);
  const std::string dataFile = "element-" + std::to_string(options.Element) + "-hydsed.xls";
  // Held until the image is in place (EOutputLocked while a run holds the folder); its commit
  // puts the script in place.
  std::optional<TOutputTransaction> held;
  if (fs::is_directory(outputDir)) held.emplace(outputDir, NoEarlierOutputs);
  if (!held || !fs::is_regular_file(outputDir / dataFile)) {
    std::cerr << "orvante plot: no hydrograph file " << (outputDir / dataFile).string() << "\n";
    return false;
  }
  // A plotter named with a directory runs in that directory; a bare name is found on PATH.
  const fs::path plotter = options.Gnuplot;
  gnuplot plot(plotter.parent_path(), dataFile, plotter.filename().string());
  plot.SetOptions(MakeGraphOptions(options.CatchmentName, options.RainfallName, options.Element,
                                   options.FirstSeries, PngOutput, options.SecondSeries));
  WriteGraphScript(plot, *held);
  // gnuplot writes the image into the folder: an earlier one, or a link of its name, goes first.
  const fs::path image = outputDir / GraphImageFileNames[PngOutput];
  std::error_code ignored;
  fs::remove(image, ignored);
  const int status = plot.Run();
  held->Commit();
  if (status != 0 || !fs::is_regular_file(fs::symlink_status(image))) {
    std::cerr << "orvante plot: gnuplot did not draw " << image.string() << " (exit status "
              << status << ")\n";
    return false;
  }
  fs::path target = image;
  if (!options.Png.empty()) {
    target = fs::absolute(options.Png);
    PlaceFileCopy(image, target);
    fs::remove(image);
  }
  std::cout << target.string() << "\n";
  return true;
}

}  // namespace

void AddPlotCommand(CLI::App& app, int& status) {
  auto* command =
      app.add_subcommand("plot", "Draw a PNG graph of an element's hydrograph file with gnuplot");
  static TPlotOptions options;
  command->add_option("OUTPUT_DIR", options.OutputDir, "output directory of a finished run")
      ->required();
  command
      ->add_option("ELEMENT", options.Element,
                   "element number, as in the file name element-N-hydsed.xls")
      ->required()
      ->check(CLI::PositiveNumber);
  command
      ->add_option("--series", options.FirstSeries,
                   "first series: 0 rainfall, 1 infiltration, 2 runoff rate, 3 discharge, "
                   "4 sediment discharge, 5 sediment concentration")
      ->check(CLI::Range(0, 5))
      ->capture_default_str();
  command
      ->add_option("--second", options.SecondSeries,
                   "second series on the right axis: 0 none, 1..6 the first series' 0..5")
      ->check(CLI::Range(0, 6))
      ->capture_default_str();
  command->add_option("--png", options.Png, "image file (default OUTPUT_DIR/orvante2008image.png)");
  command->add_option("--catchment", options.CatchmentName,
                      "catchment file whose name the graph's title shows");
  command->add_option("--rainfall", options.RainfallName,
                      "rainfall file whose name the graph's label shows");
  command->add_option("--gnuplot", options.Gnuplot, "the gnuplot program")->capture_default_str();
  command->footer(
      "OUTPUT_DIR is locked while the plot reads and writes it: while a run holds it, the plot "
      "is refused at once with exit status 3.\n" +
      command->get_footer());
  command->callback([&status] {
    status = StatusOf(
        "plot", [] { return Plot(options) ? exit_status::Success : exit_status::UnusableInput; });
  });
}

}  // namespace orvante::cli
