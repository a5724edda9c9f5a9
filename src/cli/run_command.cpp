// orvante run: loads the catchment and rainfall files (text, or spreadsheets converted on the
// way in), runs the simulation with the log and the hydrograph files in the output directory,
// writes the reports of a normal run there, and prints the outcome and the catchment water
// balance. Exit status 0 after a normal run with its reports, 1 after an anomaly or a report
// that could not be written, 2 for unusable input.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "cli/commands.h"
#include "cli/input_loading.h"
#include "reports/report_files.h"
#include "sim/run_session.h"

namespace orvante::cli {

namespace {

// A progress bar on a terminal; nothing when standard error is a file or a pipe.
void ShowProgressBar(int percent, int index, int elementCount) {
  constexpr int width = 30;
  const int filled = percent * width / 100;
  std::fprintf(stderr, "\r[%s%s] %3d%%  element %d of %d", std::string(filled, '#').c_str(),
               std::string(width - filled, ' ').c_str(), percent, index + 1, elementCount);
  if (percent >= 100) std::fputc('\n', stderr);
  std::fflush(stderr);
}

void PrintWaterBalance(const TWaterBalance& wb) {
  std::cout << "Catchment water balance (mm over the element area):\n"
            << "  rainfall      " << FormatFixed(wb.TotalRainfallDepth, 15, 3) << "\n"
            << "  runoff        " << FormatFixed(wb.BasinRunoff, 15, 3) << "\n"
            << "  infiltration  "
            << FormatFixed(wb.PlaneInfiltrationTotal + wb.ChannelInfiltrationTotal, 15, 3) << "\n"
            << "  storage       "
            << FormatFixed(wb.PlaneStorage + wb.ChannelStorage + wb.PondStorage, 15, 3) << "\n"
            << "  balance error " << FormatFixed(wb.BalanceError, 15, 3) << " %\n";
}

}  // namespace

void AddRunCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand("run", "Run the simulation on a catchment and a rainfall file");
  static std::string catchmentPath, rainfallPath, outputDir = "output";
  command
      ->add_option("CATCHMENT", catchmentPath,
                   "catchment file: converted text, or a spreadsheet (.xls, .xlsx, .ods, .csv)")
      ->required();
  command
      ->add_option("RAINFALL", rainfallPath,
                   "rainfall file: converted text, or a spreadsheet (.xls, .xlsx, .ods, .csv)")
      ->required();
  command->add_option("--output,-o", outputDir, "directory for the log and the results")
      ->capture_default_str();
  command->callback([&status] {
    LoadedInputs inputs;
    if (!LoadInputs("run", catchmentPath, rainfallPath, inputs)) {
      status = 2;
      return;
    }
    const int elementCount = inputs.Catchment->TCatchmentRec.ElementCount;
    std::function<void(int, int)> progress;
    if (isatty(STDERR_FILENO)) {
      progress = [elementCount](int percent, int index) {
        ShowProgressBar(percent, index, elementCount);
      };
    }
    TRunResult outcome;
    try {
      outcome = ExecuteRun(*inputs.Catchment, *inputs.Event, outputDir, progress);
    } catch (const std::exception& error) {
      std::cerr << "orvante: " << error.what() << "\n";
      status = 2;
      return;
    }
    if (outcome.Normal) {
      std::cout << "ORVANTE 2010: simulation terminated NORMALLY\n"
                << "Outputs in " << outputDir << " (log: " << outcome.LogPath.string() << ")\n";
      PrintWaterBalance(outcome.Simulation->WaterBalance);
      const auto failures = WriteRunReports(*outcome.Simulation);
      for (const auto& failure : failures) std::cerr << "orvante: " << failure << "\n";
      status = failures.empty() ? 0 : 1;
    } else {
      std::cout << "ORVANTE 2010: simulation terminated with ANOMALY\n"
                << "Log: " << outcome.LogPath.string() << "\n";
      for (const auto& line : outcome.ErrorLines) std::cerr << line << "\n";
      status = 1;
    }
  });
}

}  // namespace orvante::cli
