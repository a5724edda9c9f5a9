// orvante run: loads the catchment and rainfall files (text, or spreadsheets converted on the
// way in), runs the simulation with the log and the hydrograph files in the output directory,
// writes the reports of a normal run there, and prints the outcome and the catchment water
// balance. The run goes through the one run-into-folder (services/run_into_folder.h): its files
// replace the earlier outputs only when all of them were written. Exit statuses: see
// exit_status in commands.h.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "cli/commands.h"
#include "cli/input_loading.h"
#include "cli/model_option_flags.h"
#include "cli/stop_signals.h"
#include "reports/run_summary.h"
#include "services/run_into_folder.h"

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

// Each line on standard output.
void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::cout << line << "\n";
}

// The elements whose water balance misses by more than 1 % of their inflow: in the printed
// summary (unless quiet) and, as a warning, on standard error.
void WarnOfBalanceErrors(const std::vector<TBalanceAlarm>& alarms, bool quiet) {
  if (alarms.empty()) return;
  if (!quiet) std::cout << "Element water balance errors above 1 % of the inflow:\n";
  for (const TBalanceAlarm& alarm : alarms) {
    const std::string error = FormatFixed(alarm.ErrorPercent, 6, 2) + " %";
    if (!quiet) std::cout << "  element " << alarm.ElementNo << "  " << error << "\n";
    std::cerr << "orvante run: warning: the water balance of element " << alarm.ElementNo
              << " misses by " << error
              << " of its inflow; its results are unreliable (a shorter time step usually helps)\n";
  }
}

// The command line of orvante run.
std::string catchmentPath, rainfallPath, outputDir = "output";
TModelOptions model;

// Runs the loaded inputs into the output folder (services/run_into_folder.h): the run's files
// replace the earlier outputs only when every one of them was written. Returns the exit status.
int RunInto(const LoadedInputs& inputs, const std::function<void(int, int)>& progress, bool quiet) {
  const std::filesystem::path folder = outputDir;
  // SIGINT and SIGTERM stop the run at its next element or step instead of ending the program,
  // until the transaction has committed or removed its scratch folder.
  const TStopSignals signals;
  TFolderRunOptions options;
  options.Run.Progress = progress;
  options.Run.StopRequested = &StopRequested();
  options.Run.Model = model;
  options.Description = {.Inputs = {{.Role = "catchment", .Path = inputs.CatchmentFile},
                                    {.Role = "rainfall", .Path = inputs.RainfallFile}},
                         .Model = model,
                         .OutputDirectory = outputDir};
  // EOutputError (a locked or unusable folder): exit status 3 (main).
  const TFolderRun run = RunIntoFolder(*inputs.Catchment, *inputs.Event, folder, options);
  const TRunResult& outcome = run.Result;
  if (run.Stopped) {
    std::cerr << "orvante run: stopped by " << StopSignalName(StopSignal())
              << "; the earlier outputs in " << folder.string() << " are as they were\n";
    return exit_status::Interrupted + StopSignal();
  }
  if (!run.Committed) {
    for (const auto& line : outcome.ErrorLines) std::cerr << line << "\n";
    for (const auto& failure : run.OutputErrors) std::cerr << "orvante run: " << failure << "\n";
    std::cerr << "orvante run: the run's files could not all be written into " << folder.string()
              << "; the earlier outputs are as they were\n";
    return exit_status::OutputFolder;
  }
  if (outcome.Normal) {
    if (!quiet) {
      std::cout << "ORVANTE 2010: simulation terminated NORMALLY\n"
                << "Outputs in " << outputDir << " (log: " << outcome.LogPath.string() << ")\n";
      PrintLines(WaterBalanceLines(outcome.WaterBalance));
      PrintLines(CapRemovedSedimentLines(outcome));
    }
    WarnOfBalanceErrors(BalanceAlarms(outcome), quiet);
    return exit_status::Success;
  }
  if (!quiet) {
    std::cout << "ORVANTE 2010: simulation terminated with ANOMALY\n"
              << "Log: " << outcome.LogPath.string() << "\n";
  }
  for (const auto& line : outcome.ErrorLines) std::cerr << line << "\n";
  return exit_status::Anomaly;
}

}  // namespace

void AddRunCommand(CLI::App& app, int& status) {
  auto* command =
      app.add_subcommand("run", "Run the simulation on a catchment and a rainfall file");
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
  AddModelOptionFlags(*command, model);
  command->callback([&status, command] {
    LoadedInputs inputs;
    if (!LoadInputs("run", catchmentPath, rainfallPath, inputs)) {
      status = 2;
      return;
    }
    // The input check, once, before the run.
    if (!InputsMayRun("run", inputs, model)) {
      status = 2;
      return;
    }
    const int elementCount = inputs.Catchment->TCatchmentRec.ElementCount;
    std::function<void(int, int)> progress;
    if (isatty(STDERR_FILENO) && !Quiet(*command)) {
      progress = [elementCount](int percent, int index) {
        ShowProgressBar(percent, index, elementCount);
      };
    }
    status = RunInto(inputs, progress, Quiet(*command));
  });
}

}  // namespace orvante::cli
