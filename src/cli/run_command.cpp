// orvante run: loads the catchment and rainfall files (text, or spreadsheets converted on the
// way in), runs the simulation with the log and the hydrograph files in the output directory,
// writes the reports of a normal run there, and prints the outcome and the catchment water
// balance. The run goes through an output transaction (sim/output_transaction.h): its files
// replace the earlier outputs only when all of them were written. Exit statuses: see
// exit_status in commands.h.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "cli/commands.h"
#include "cli/input_loading.h"
#include "cli/model_option_flags.h"
#include "cli/stop_signals.h"
#include "reports/report_files.h"
#include "reports/scriptable_outputs.h"
#include "sim/model_run.h"
#include "sim/output_transaction.h"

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

// The sediment the 0.3 m^3/m^3 concentration cap removed, per element that lost any, with a
// warning where it exceeds 1 % of the element's sediment yield.
void PrintCapRemovedSediment(const TSimulationOrvante2007& simulation) {
  if (simulation.Catchment.TCatchmentRec.SedimentLevel < 1) return;
  constexpr double warningShare = 0.01;
  double total = 0.0;
  std::string lines;
  std::ostringstream warnings;
  for (int i = 0; i < simulation.Catchment.TCatchmentRec.ElementCount; ++i) {
    const TElementSummary& s = simulation.ElementSummaries[i];
    const double removed = s.CapRemovedSediment;
    if (!(removed > 0.0)) continue;
    const int number = simulation.Catchment.Arr_elements[i].ElementNo;
    total += removed;
    std::string label = "  element " + FormatInteger(number);
    label.resize(std::max<std::size_t>(label.size() + 1, 16), ' ');
    lines += label + FormatFixed(removed, 15, 3) + "\n";
    if (removed > warningShare * s.SedimentYield) {
      warnings << "warning: the concentration cap removed " << FormatFixed(removed, 15, 3)
               << " kg of sediment in element " << number << ", "
               << (s.SedimentYield > 0.0
                       ? FormatFixed(100.0 * removed / s.SedimentYield, 15, 1) + " %"
                       : std::string("more than all"))
               << " of its sediment yield of " << FormatFixed(s.SedimentYield, 15, 3) << " kg\n";
    }
  }
  std::cout << "Sediment removed by the concentration cap (kg):\n"
            << lines << "  total         " << FormatFixed(total, 15, 3) << "\n"
            << warnings.str();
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

// Runs the loaded inputs into the output folder through an output transaction: the run's files
// replace the earlier outputs only when every one of them was written. Returns the exit status.
int RunIntoFolder(const LoadedInputs& inputs, const std::function<void(int, int)>& progress,
                  bool quiet) {
  const std::filesystem::path folder = outputDir;
  // SIGINT and SIGTERM stop the run at its next element or step instead of ending the program,
  // until the transaction has committed or removed its scratch folder.
  const TStopSignals signals;
  TOutputTransaction output(folder);  // EOutputError: exit status 3 (main)
  TRunOptions options;
  options.OutputDirectory = output.ScratchDirectory();
  options.Progress = progress;
  options.StopRequested = &StopRequested();
  options.Model = model;
  const TRunResult outcome = RunModel(*inputs.Catchment, *inputs.Event, options);
  // summary.json and hydrographs.csv after every run, normal or not.
  const TRunDescription description{.Inputs = {{.Role = "catchment", .Path = inputs.CatchmentFile},
                                               {.Role = "rainfall", .Path = inputs.RainfallFile}},
                                    .Model = model,
                                    .OutputDirectory = outputDir};
  auto failures =
      WriteScriptableOutputs(output.ScratchDirectory(), outcome, *inputs.Catchment, description);
  if (outcome.Normal) {
    const auto reportFailures = WriteRunReports(*outcome.Simulation);
    failures.insert(failures.end(), reportFailures.begin(), reportFailures.end());
  }
  if (StopRequested()) {
    std::cerr << "orvante run: stopped by " << StopSignalName(StopSignal())
              << "; the earlier outputs in " << folder.string() << " are as they were\n";
    return exit_status::Interrupted + StopSignal();
  }
  if (RunFailedToWrite(outcome) || !failures.empty()) {
    for (const auto& line : outcome.ErrorLines) std::cerr << line << "\n";
    for (const auto& failure : failures) std::cerr << "orvante run: " << failure << "\n";
    std::cerr << "orvante run: the run's files could not all be written into " << folder.string()
              << "; the earlier outputs are as they were\n";
    return exit_status::OutputFolder;
  }
  output.Commit();
  const std::string logPath = (folder / "logfile.txt").string();
  if (outcome.Normal) {
    if (!quiet) {
      std::cout << "ORVANTE 2010: simulation terminated NORMALLY\n"
                << "Outputs in " << outputDir << " (log: " << logPath << ")\n";
      PrintWaterBalance(outcome.Simulation->WaterBalance);
      PrintCapRemovedSediment(*outcome.Simulation);
    }
    WarnOfBalanceErrors(BalanceAlarms(outcome), quiet);
    return exit_status::Success;
  }
  if (!quiet) {
    std::cout << "ORVANTE 2010: simulation terminated with ANOMALY\n"
              << "Log: " << logPath << "\n";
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
    status = RunIntoFolder(inputs, progress, Quiet(*command));
  });
}

}  // namespace orvante::cli
