// orvante compare OUTPUT_DIR OBSERVED.csv: compares the hydrograph of one element of a
// finished run (by default the outlet: the last element the log names) with observed series:
// its rows from the run's full-precision hydrographs.csv, or from its hydrograph file
// element-N-hydsed.xls (two-decimal times) when the run wrote no table, interpolating the simulated
// values to the observed times. Prints the goodness of fit, writes it as comparison-element-N.json
// and draws comparison-element-N.png (observed points against simulated lines, with gnuplot) into
// OUTPUT_DIR or the -o directory. The run's folder is locked while it is read and the comparison's
// files are committed as one set through an output transaction (sim/output_transaction.h),
// replacing only the earlier comparison of the same element. Exit status 0 when everything was
// written, 1 when only the image could not be drawn, 2 for unusable arguments or input, 3
// when a folder is locked by a run, unusable or full (nothing written).
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "cli/commands.h"
#include "cli/comparison_output.h"
#include "reports/scriptable_outputs.h"
#include "sim/output_transaction.h"
#include "studies/hydrograph_text.h"
#include "studies/metrics.h"
#include "studies/observed.h"

namespace orvante::cli {

namespace {

namespace fs = std::filesystem;

struct TCompareOptions {
  std::string OutputDir;
  std::string ObservedPath;
  int Element = 0;
  std::string Directory;
  std::string Gnuplot = "gnuplot";
};

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("cannot open " + path.string());
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The outlet of the run in outputDir: the last element its log names ("... NO. n DIAGNOSTIC
// INFORMATION"), else the only hydrograph file's element. 0 when neither tells.
int OutletElement(const fs::path& outputDir) {
  std::ifstream log(outputDir / "logfile.txt", std::ios::binary);
  const std::regex named(R"(NO\.\s+(\d+)\s+DIAGNOSTIC INFORMATION)");
  int element = 0;
  std::smatch match;
  for (std::string line; std::getline(log, line);) {
    if (std::regex_search(line, match, named)) element = std::stoi(match[1]);
  }
  if (element > 0) return element;
  const std::regex file(R"(element-(\d+)-hydsed\.xls)");
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(outputDir, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, match, file)) continue;
    if (element > 0) return 0;  // several files and no log: the user must choose
    element = std::stoi(match[1]);
  }
  return element;
}

// The files a comparison of element writes: the only files of its folder that its commit
// replaces.
std::vector<std::string> ComparisonFiles(int element) {
  const std::string stem = "comparison-element-" + std::to_string(element);
  return {stem + ".json", stem + ".png", stem + ".gnuplot"};
}

// Compares the run in options.OutputDir and writes the comparison into output's scratch folder;
// the caller holds the run's folder. Returns the exit status; element receives the compared
// element (0 when none could be told), which the commit's removal reads.
int CompareInto(const TCompareOptions& options, const TOutputTransaction& output, int& element,
                bool quiet) {
  const fs::path outputDir = options.OutputDir;
  element = options.Element > 0 ? options.Element : OutletElement(outputDir);
  if (element <= 0) {
    std::cerr << "orvante compare: cannot tell the outlet of " << outputDir.string()
              << " (no log naming the elements): give --element N\n";
    return exit_status::UnusableInput;
  }
  const fs::path hydrograph = outputDir / ("element-" + std::to_string(element) + "-hydsed.xls");
  if (!fs::is_regular_file(hydrograph)) {
    std::cerr << "orvante compare: no hydrograph file " << hydrograph.string() << "\n";
    return exit_status::UnusableInput;
  }
  // The element's hydrograph file gives its contributing area; the run's hydrograph table,
  // where the run wrote one, its rows at full precision and with exact times.
  TSimulatedSeries simulated = ParseHydrographText(ReadText(hydrograph), hydrograph.string());
  fs::path simulatedFile = hydrograph;
  if (const fs::path table = outputDir / HydrographTableFileName; fs::is_regular_file(table)) {
    TakeHydrographTableRows(ReadText(table), element, table.string(), simulated);
    simulatedFile = table;
  }
  const TObservedSeries observed = ReadObservedCsv(options.ObservedPath);
  const TComparison comparison = orvante::Compare(observed, simulated);

  std::cout << "Element " << element << " (" << simulatedFile.string() << ") against "
            << options.ObservedPath << "\n";
  PrintComparison(std::cout, comparison);

  const std::vector<std::string> names = ComparisonFiles(element);
  nlohmann::json json = ComparisonJson(comparison);
  json["element"] = element;
  json["simulated_file"] = simulatedFile.string();
  json["observed_file"] = options.ObservedPath;
  json["step_seconds"] = simulated.StepSeconds;
  WriteWholeFile(output.ScratchDirectory() / names[0], json.dump(2) + "\n");
  if (!quiet) std::cout << "wrote " << (output.OutputDirectory() / names[0]).string() << "\n";

  const std::string title = "Element " + std::to_string(element) + ": " +
                            fs::path(options.ObservedPath).filename().string();
  const std::string failure = PlotComparison(output.ScratchDirectory() / names[1], title, observed,
                                             simulated, options.Gnuplot);
  if (!failure.empty()) {
    std::cerr << "orvante compare: " << failure << "\n";
    return exit_status::Anomaly;
  }
  if (!quiet) std::cout << "wrote " << (output.OutputDirectory() / names[1]).string() << "\n";
  return exit_status::Success;
}

int Compare(const TCompareOptions& options, bool quiet) {
  const fs::path outputDir = options.OutputDir;
  if (!fs::is_directory(outputDir)) {
    std::cerr << "orvante compare: no output folder " << outputDir.string() << "\n";
    return exit_status::UnusableInput;
  }
  // The run's folder is held while its files are read (no run can commit into it meanwhile;
  // one that holds it refuses the comparison), and the comparison's folder until its files
  // are committed as one set, replacing only the earlier comparison of the same element.
  const fs::path directory = options.Directory.empty() ? outputDir : fs::path(options.Directory);
  std::error_code different;
  std::optional<TOutputFolderReading> reading;
  if (!fs::equivalent(directory, outputDir, different)) reading.emplace(outputDir);
  int element = 0;
  TOutputTransaction output(directory, [&element](const fs::path& folder) {
    return ExistingOutputsNamed(folder, ComparisonFiles(element));
  });
  const int status = CompareInto(options, output, element, quiet);
  if (status == exit_status::Success || status == exit_status::Anomaly) output.Commit();
  return status;
}

}  // namespace

void AddCompareCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "compare", "Compare an element's simulated hydrograph of a finished run with observations");
  static TCompareOptions options;
  command->add_option("OUTPUT_DIR", options.OutputDir, "output directory of a finished run")
      ->required();
  command
      ->add_option("OBSERVED", options.ObservedPath,
                   "observed CSV: time_min and discharge_..., runoff_mm_h, concentration_..., "
                   "sediment_... columns, or total_runoff_m3 / soil_loss_kg totals")
      ->required();
  command
      ->add_option("--element", options.Element,
                   "element whose outlet was measured (default: the outlet of the run)")
      ->check(CLI::PositiveNumber);
  command->add_option("-o,--output", options.Directory,
                      "directory of comparison-element-N.json and .png (default OUTPUT_DIR)");
  command->add_option("--gnuplot", options.Gnuplot, "the gnuplot program")->capture_default_str();
  command->footer(
      "The run's folder is locked while it is read, the comparison's folder until its files are "
      "written: while a run (or a calibration, an ensemble) holds either, the comparison is "
      "refused at once with exit status 3. comparison-element-N.json, .png and .gnuplot replace "
      "the earlier comparison of element N as one set; other files stay.\n" +
      command->get_footer());
  command->callback([&status, command] {
    status = StatusOf("compare", [&] { return Compare(options, Quiet(*command)); });
  });
}

}  // namespace orvante::cli
