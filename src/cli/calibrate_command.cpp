// orvante calibrate CATCHMENT RAINFALL OBSERVED.csv --param NAME:LOW:HIGH ... -o DIR: searches
// the named element parameters (column titles; NAME*:LOW:HIGH for a factor of each element's
// own value) so that the simulated hydrograph of the observed element fits the observations,
// with progress on standard error. Writes into DIR, each file whole:
//   - the calibrated catchment file under the input's name: the input text with only the
//     calibrated values replaced (a spreadsheet input gives its converted text, NAME.txt);
//   - calibration.json: parameters with their behavioural ranges (runs within 0.05 of the
//     best objective), objective, every metric of the final fit and of each
//     validation event's run of the calibrated values (--validate), the runs by
//     outcome with the first error lines of the anomalies, the model options (as summary.json
//     writes them), time;
//   - calibration-runs.csv: every run's values, outcome, objective, metrics and, for an
//     anomaly, its first error line;
//   - calibration.png: observed against the simulated hydrograph of the calibrated values,
//     titled with those values and the fit's main metrics;
//   - calibration-dotty.png: the dotty plot, every normal run's objective against each
//     parameter's value.
// The files go through an output transaction (services/output_transaction.h): DIR is locked from
// before the search until they are committed as one set, which replaces only an earlier
// calibration's files of these names (a run's outputs in DIR stay).
// SIGINT or SIGTERM stops the search (the runs under way end at their next step) and the same
// outputs are written for the best of the runs that completed, calibration.json naming the
// signal; when none of them ended normally nothing is written.
// Exit status 0 when all was written, 1 when the calibrated values end in an ANOMALY (nothing
// written) or only the image could not be drawn, 2 for unusable arguments or input, 3 when DIR
// is locked by another run, unusable or full (nothing written), 128 + the signal number when
// stopped by a signal.
#include <iostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/number_format.h"
#include "cli/calibrated_catchment.h"
#include "cli/calibration_plots.h"
#include "cli/commands.h"
#include "cli/comparison_output.h"
#include "cli/input_loading.h"
#include "cli/model_option_flags.h"
#include "cli/stop_signals.h"
#include "data/readers.h"
#include "reports/scriptable_outputs.h"
#include "reports/table_report.h"
#include "services/output_transaction.h"
#include "studies/calibration.h"
#include "studies/parallel.h"
#include "studies/parameters.h"

namespace orvante::cli {

namespace {

namespace fs = std::filesystem;

static_assert(AnomalyWarningShare == 0.2, "the help below states the warning share: 20 %");

// Above the program's exit statuses in `orvante calibrate --help`.
constexpr const char* StoppedHelp =
    "The outputs replace an earlier calibration's files in DIR as one set, never mixed with "
    "them (other files, a run's outputs among them, stay). DIR is locked from the start of the "
    "search until the outputs are written: while another run, calibration, comparison or "
    "ensemble holds it, a calibration into it is refused at once with exit status 3.\n"
    "Stopped by SIGINT (Ctrl-C) or SIGTERM, a calibration ends its runs at their next step and "
    "writes its outputs for the best of the runs that completed (calibration.json: \"stopped\": "
    "\"SIGINT\"), or nothing when none of them ended normally (the earlier outputs stay as they "
    "were); the exit status is then 130 or 143.\n"
    "Every run's outcome is recorded in calibration-runs.csv (with the first error line of an "
    "ANOMALY) and counted in calibration.json (\"run_outcomes\"); when more than 20 % of the "
    "runs end in an ANOMALY, a warning with their first error lines goes to standard error and "
    "\"anomaly_warning\" is true.";

struct TCalibrateOptions {
  std::string CatchmentPath, RainfallPath, ObservedPath;
  std::vector<std::string> Parameters;
  std::vector<std::string> Start;
  std::vector<std::string> Validation;  // CATCHMENT RAINFALL OBSERVED, per validation event
  std::string Objective = "kge";
  std::string Weights;
  int MaxRuns = 60;
  std::vector<int> Elements;
  int Element = 0;
  int Threads = 0;
  std::string Directory;
  std::string Gnuplot = "gnuplot";
  TModelOptions Model;
};

// Settings from the options; raises EOrvanteError for an unusable one.
TCalibrationSettings Settings(const TCalibrateOptions& options, const TObservedSeries& observed) {
  TCalibrationSettings settings;
  for (const std::string& text : options.Parameters) {
    const TCalibrationParameter parameter = ParseCalibrationParameter(text);
    for (const TCalibrationParameter& other : settings.Parameters) {
      if (other.Column == parameter.Column) {
        throw EOrvanteError("Parameter " + std::string(parameter.Column->Field) +
                            " is named twice");
      }
    }
    settings.Parameters.push_back(parameter);
  }
  settings.Objective.Kind = ParseObjectiveKind(options.Objective);
  // Default weights: every measured kind of series (or total) the objective can use.
  const bool volume = settings.Objective.Kind == TObjectiveKind::Volume;
  settings.Objective.WaterWeight =
      observed.Water() || (volume && observed.TotalRunoffVolume) ? 1.0 : 0.0;
  settings.Objective.SedimentWeight =
      (volume ? observed.SoilLoss || observed.Find(TQuantity::SedimentDischarge)
              : observed.Sediment() != nullptr)
          ? 1.0
          : 0.0;
  if (!options.Weights.empty()) ParseObjectiveWeights(options.Weights, settings.Objective);
  settings.Elements.assign(options.Elements.begin(), options.Elements.end());
  settings.ObservedElement = options.Element;
  settings.MaxRuns = options.MaxRuns;
  settings.Threads = options.Threads > 0 ? options.Threads : DefaultThreadCount();
  settings.StopRequested = &StopRequested();
  settings.Model = options.Model;
  for (const std::string& text : options.Start) ParseStartValue(text, settings);
  return settings;
}

std::string ValuesText(const TCalibrationSettings& settings, const std::vector<double>& values) {
  std::string text;
  for (std::size_t p = 0; p < values.size(); ++p) {
    text += "  " + ParameterLabel(settings.Parameters[p]) + "=" + FormatGeneral(values[p], 6);
  }
  return text;
}

// One row per run: number, stage, parameter values, normal (1 or 0), outcome, objective, the
// metrics (empty where undefined) and the first error line of an anomaly.
std::string RunsCsv(const TCalibrationSettings& settings, const TCalibrationResult& result) {
  std::string csv = "run,stage";
  for (const TCalibrationParameter& parameter : settings.Parameters) {
    csv += "," + ParameterLabel(parameter);
  }
  csv += ",normal,outcome,objective";
  for (const std::string& name : result.MetricNames) csv += "," + name;
  csv += ",first_error\n";
  for (std::size_t i = 0; i < result.Runs.size(); ++i) {
    const TCalibrationRun& run = result.Runs[i];
    csv += std::to_string(i + 1) + "," + run.Stage;
    for (const double value : run.Values) csv += "," + FormatRoundTrip(value);
    csv += std::string(run.Normal ? ",1," : ",0,") + OutcomeName(run.Outcome) + "," +
           FormatRoundTrip(run.Loss);
    for (const std::optional<double>& metric : run.Metrics) {
      csv += "," + (metric ? FormatRoundTrip(*metric) : std::string());
    }
    csv += "," + CsvField(run.FirstError) + "\n";
  }
  return csv;
}

// The runs by outcome for calibration.json, with the warning share and whether it is passed.
nlohmann::json RunCountsJson(const TCalibrationRunCounts& counts) {
  nlohmann::json errors = nlohmann::json::array();
  for (const auto& [line, runs] : counts.FirstErrors) {
    errors.push_back({{"first_error", line}, {"runs", runs}});
  }
  return {{"normal", counts.Normal},
          {"anomalies", counts.Anomalies},
          {"undefined_fit", counts.Undefined},
          {"anomaly_warning_share", AnomalyWarningShare},
          {"anomaly_warning", counts.AnomalyWarning()},
          {"anomaly_errors", errors}};
}

// The warning on standard error when more than AnomalyWarningShare of the runs ended in an
// ANOMALY, with their first error lines.
void WarnOfAnomalies(const TCalibrationRunCounts& counts) {
  if (!counts.AnomalyWarning()) return;
  std::cerr << "orvante calibrate: warning: " << counts.Anomalies << " of " << counts.Total()
            << " runs ended in an ANOMALY (more than "
            << FormatGeneral(100.0 * AnomalyWarningShare, 3)
            << " %): the bounds hold values the model cannot run; first errors:\n";
  constexpr std::size_t listed = 5;  // distinct first error lines printed; the CSV has all
  for (std::size_t i = 0; i < counts.FirstErrors.size() && i < listed; ++i) {
    std::cerr << "  " << counts.FirstErrors[i].second << " run(s): " << counts.FirstErrors[i].first
              << "\n";
  }
  if (counts.FirstErrors.size() > listed) {
    std::cerr << "  and " << counts.FirstErrors.size() - listed
              << " more distinct first error lines (calibration-runs.csv)\n";
  }
}

// A validation event: its files, loaded before the search, and the run of the calibrated
// values on it.
struct TValidationEvent {
  std::string CatchmentPath, RainfallPath, ObservedPath;
  LoadedInputs Inputs;
  TObservedSeries Observed;
  TValidation Result;
};

// Loads the validation events of the options, each checked as the calibration's own inputs;
// false (the reason on standard error) when one cannot be used. Raises EOrvanteError for an
// observed file that cannot be read or does not serve the objective.
bool LoadValidationEvents(const TCalibrateOptions& options, const TCalibrationSettings& settings,
                          std::vector<TValidationEvent>& events) {
  for (std::size_t i = 0; i + 2 < options.Validation.size(); i += 3) {
    TValidationEvent& event = events.emplace_back();
    event.CatchmentPath = options.Validation[i];
    event.RainfallPath = options.Validation[i + 1];
    event.ObservedPath = options.Validation[i + 2];
    if (!LoadInputs("calibrate", event.CatchmentPath, event.RainfallPath, event.Inputs) ||
        !InputsMayRun("calibrate", event.Inputs, options.Model)) {
      return false;
    }
    event.Observed = ReadObservedCsv(event.ObservedPath);
    CheckObjective(event.Observed, settings.Objective);
  }
  return true;
}

// Runs the calibrated values on every validation event and prints each fit beside the
// calibration's on standard output.
void RunValidation(const TCalibrationSettings& settings, const TCalibrationResult& result,
                   std::vector<TValidationEvent>& events) {
  for (TValidationEvent& event : events) {
    event.Result = Validate(*event.Inputs.Catchment, *event.Inputs.Event, event.Observed, settings,
                            result.Values);
    const TCalibrationRun& run = event.Result.Run;
    std::cout << "Validation on " << event.ObservedPath << ": ";
    if (event.Result.Stopped) {
      std::cout << "stopped\n";
    } else if (!run.Normal) {
      std::cout << OutcomeName(run.Outcome)
                << (run.FirstError.empty() ? "" : " (" + run.FirstError + ")") << "\n";
    } else {
      std::cout << "objective " << ObjectiveName(settings.Objective.Kind) << " "
                << FormatGeneral(run.Loss, 5) << " (calibration "
                << FormatGeneral(result.Final.Loss, 5) << ")\n";
      PrintComparison(std::cout, event.Result.Comparison);
    }
  }
}

// The validation events for calibration.json: files, outcome, objective and every metric.
nlohmann::json ValidationJson(const std::vector<TValidationEvent>& events) {
  nlohmann::json list = nlohmann::json::array();
  for (const TValidationEvent& event : events) {
    const TCalibrationRun& run = event.Result.Run;
    list.push_back({{"catchment", event.CatchmentPath},
                    {"rainfall", event.RainfallPath},
                    {"observed", event.ObservedPath},
                    {"outcome", event.Result.Stopped ? "stopped" : OutcomeName(run.Outcome)},
                    {"objective", run.Normal ? nlohmann::json(run.Loss) : nlohmann::json(nullptr)},
                    {"first_error", run.FirstError.empty() ? nlohmann::json(nullptr)
                                                           : nlohmann::json(run.FirstError)},
                    {"fit", ComparisonJson(event.Result.Comparison)}});
  }
  return list;
}

// The report; stopped names the signal that stopped the search (empty: it ran to its end).
nlohmann::json ReportJson(const TCalibrateOptions& options, const TCalibrationSettings& settings,
                          const TCalibrationResult& result, const fs::path& catchmentOut,
                          const std::string& stopped,
                          const std::vector<TValidationEvent>& validation) {
  const std::optional<TBehaviouralRanges> behavioural = BehaviouralRanges(result.Runs);
  nlohmann::json parameters = nlohmann::json::array();
  for (std::size_t p = 0; p < settings.Parameters.size(); ++p) {
    const TCalibrationParameter& parameter = settings.Parameters[p];
    parameters.push_back({{"name", parameter.Column->Field},
                          {"multiplier", parameter.Multiplier},
                          {"low", parameter.Low},
                          {"high", parameter.High},
                          {"value", result.Values[p]}});
    if (behavioural) {
      parameters.back()["behavioural_low"] = behavioural->Ranges[p].first;
      parameters.back()["behavioural_high"] = behavioural->Ranges[p].second;
    }
  }
  nlohmann::json behaviouralJson = nullptr;
  if (behavioural) {
    behaviouralJson = {{"method",
                        "GLUE-style: normal runs of the search within the margin of the "
                        "best objective"},
                       {"margin", BehaviouralMargin},
                       {"threshold", behavioural->Threshold},
                       {"runs", behavioural->Runs}};
  }
  return {{"catchment", options.CatchmentPath},
          {"rainfall", options.RainfallPath},
          {"observed", options.ObservedPath},
          {"element", options.Element},
          {"elements", options.Elements},
          {"parameters", parameters},
          {"objective",
           {{"name", ObjectiveName(settings.Objective.Kind)},
            {"water_weight", settings.Objective.WaterWeight},
            {"sediment_weight", settings.Objective.SedimentWeight},
            {"value", result.Final.Loss}}},
          {"fit", ComparisonJson(result.Comparison)},
          {"behavioural", behaviouralJson},
          {"validation", ValidationJson(validation)},
          {"runs", result.Runs.size()},
          {"run_outcomes", RunCountsJson(CountRuns(result.Runs))},
          {"max_runs", settings.MaxRuns},
          {"options", ModelOptionsJson(settings.Model)},
          {"stopped", stopped.empty() ? nlohmann::json(nullptr) : nlohmann::json(stopped)},
          {"threads", settings.Threads},
          {"seconds", result.Seconds},
          {"calibrated_catchment", catchmentOut.string()}};
}

// The files a calibration writes besides the calibrated catchment: the only files of the
// output folder that a calibration's commit replaces, with the catchment's name.
constexpr const char* RunsFile = "calibration-runs.csv";
constexpr const char* ReportFile = "calibration.json";
constexpr const char* PlotFile = "calibration.png";
constexpr const char* PlotScriptFile = "calibration.gnuplot";
constexpr const char* DottyFile = "calibration-dotty.png";
constexpr const char* DottyScriptFile = "calibration-dotty.gnuplot";

// Writes the calibrated catchment (checked by reading it back), calibration-runs.csv,
// calibration.json and the plot calibration.png into the output's scratch folder, with the
// outcome and the fit on standard output; catchmentName is the catchment's file name. Raises
// EOutputError when a file cannot be written; false when only the plot could not be drawn
// (the reason is on standard error).
bool WriteOutputs(const TCalibrateOptions& options, const TCalibrationSettings& settings,
                  const TObservedSeries& observed, const TCalibrationResult& result,
                  const std::string& catchmentText, const TOutputTransaction& output,
                  const fs::path& catchmentName, const std::string& stopped,
                  const std::vector<TValidationEvent>& validation, bool quiet) {
  const fs::path scratch = output.ScratchDirectory();
  const fs::path directory = output.OutputDirectory();
  WriteCalibratedCatchment(scratch / catchmentName, catchmentText, *result.Catchment,
                           settings.Parameters);
  WriteWholeFile(scratch / RunsFile, RunsCsv(settings, result));
  WriteWholeFile(scratch / ReportFile, ReportJson(options, settings, result,
                                                  directory / catchmentName, stopped, validation)
                                               .dump(2) +
                                           "\n");

  std::cout << "Calibrated" << ValuesText(settings, result.Values) << "\n"
            << "objective " << ObjectiveName(settings.Objective.Kind) << " "
            << FormatGeneral(result.Final.Loss, 5) << " after " << result.Runs.size() << " runs in "
            << FormatFixed(result.Seconds, 10, 1) << " s\n";
  PrintComparison(std::cout, result.Comparison);
  if (!quiet) {
    std::cout << "wrote " << (directory / catchmentName).string() << "\n"
              << "wrote " << (directory / ReportFile).string() << "\n"
              << "wrote " << (directory / RunsFile).string() << "\n";
  }

  const std::string observedName = fs::path(options.ObservedPath).filename().string();
  bool drawn = true;
  for (const char* image : {PlotFile, DottyFile}) {
    const std::string failure =
        image == PlotFile
            ? PlotComparison(scratch / image, CalibrationTitleLines(observedName, settings, result),
                             observed, result.Simulated, options.Gnuplot)
            : PlotDotty(scratch / image, observedName, settings, result, options.Gnuplot);
    if (!failure.empty()) std::cerr << "orvante calibrate: " << failure << "\n";
    if (failure.empty() && !quiet) std::cout << "wrote " << (directory / image).string() << "\n";
    drawn = drawn && failure.empty();
  }
  return drawn;
}

// Searches, then writes the outputs into the output transaction's scratch folder and commits
// them as one set (nothing when no run ended normally or the best values end in an ANOMALY).
// Returns the exit status.
int SearchAndWrite(const TCalibrateOptions& options, const LoadedInputs& inputs,
                   const TObservedSeries& observed, const TCalibrationSettings& settings,
                   const std::string& catchmentText, TOutputTransaction& output,
                   const fs::path& catchmentName, std::vector<TValidationEvent>& validation,
                   bool quiet) {
  // From here until the outputs are committed, SIGINT and SIGTERM stop the search instead of
  // ending the program.
  const TStopSignals signals;
  if (!quiet) {
    std::cerr << "Calibrating " << settings.Parameters.size() << " parameter(s), objective "
              << ObjectiveName(settings.Objective.Kind) << " (water "
              << settings.Objective.WaterWeight << ", sediment "
              << settings.Objective.SedimentWeight << "), at most " << settings.MaxRuns
              << " runs on " << settings.Threads << " thread(s)\n";
  }
  const TCalibrationResult result = orvante::Calibrate(
      *inputs.Catchment, *inputs.Event, observed, settings,
      [&](const TCalibrationRun& run, int done, std::optional<double> best) {
        if (quiet) return;
        std::cerr << "[" << done << "/" << settings.MaxRuns << "] " << run.Stage << "  objective "
                  << (run.Normal ? FormatGeneral(run.Loss, 5) : OutcomeName(run.Outcome))
                  << (best ? "  best " + FormatGeneral(*best, 5) : "  no normal run yet")
                  << ValuesText(settings, run.Values) << "\n";
      });
  WarnOfAnomalies(CountRuns(result.Runs));
  const std::string stopped = result.Stopped ? StopSignalName(StopSignal()) : "";
  if (result.Stopped) {
    std::cerr << "orvante calibrate: stopped by " << stopped << " after " << result.Runs.size()
              << " of at most " << settings.MaxRuns << " runs";
    if (!result.Final.Normal) {
      std::cerr << "; no run ended normally: nothing written, the earlier outputs in "
                << options.Directory << " are as they were\n";
      return exit_status::Interrupted + StopSignal();
    }
    std::cerr << "; writing the best values of the completed runs (no final run)\n";
  } else if (!result.Final.Normal) {
    std::cerr << "orvante calibrate: the run of the best values ended in an ANOMALY; nothing "
                 "written\n";
    for (const std::string& line : result.ErrorLines) std::cerr << "  " << line << "\n";
    return exit_status::Anomaly;
  }

  if (result.Stopped) {
    for (TValidationEvent& event : validation) event.Result.Stopped = true;  // not run
  } else {
    RunValidation(settings, result, validation);
  }
  bool plotted = false;
  try {
    plotted = WriteOutputs(options, settings, observed, result, catchmentText, output,
                           catchmentName, stopped, validation, quiet);
  } catch (const EOutputError& error) {
    std::cerr << "orvante calibrate: " << error.what() << "; nothing written, the earlier "
              << "outputs in " << options.Directory << " are as they were\n";
    return exit_status::OutputFolder;
  }
  output.Commit();
  // A signal that came while the outputs were written let them be finished.
  if (StopSignal() != 0) return exit_status::Interrupted + StopSignal();
  return plotted ? exit_status::Success : exit_status::Anomaly;
}

int Calibrate(const TCalibrateOptions& options, bool quiet) {
  LoadedInputs inputs;
  if (!LoadInputs("calibrate", options.CatchmentPath, options.RainfallPath, inputs) ||
      !InputsMayRun("calibrate", inputs, options.Model)) {
    return exit_status::UnusableInput;
  }
  const TObservedSeries observed = ReadObservedCsv(options.ObservedPath);
  const TCalibrationSettings settings = Settings(options, observed);
  std::vector<TValidationEvent> validation;
  if (!LoadValidationEvents(options, settings, validation)) return exit_status::UnusableInput;

  const fs::path directory = options.Directory;
  const fs::path input = options.CatchmentPath;
  const fs::path catchmentName = CalibratedCatchmentName(input);
  std::error_code ignored;
  if (fs::equivalent(directory / catchmentName, input, ignored)) {
    std::cerr << "orvante calibrate: the calibrated catchment would overwrite the input "
              << input.string() << ": choose another -o directory\n";
    return exit_status::UnusableInput;
  }
  const std::string catchmentText = CatchmentText(input);

  // The output folder is held from before the search until the outputs are committed:
  // another calibration, run or comparison into it is refused meanwhile (EOutputLocked).
  // The commit replaces only a calibration's own files.
  const std::vector<std::string> ownFiles = {
      catchmentName.string(), RunsFile,  ReportFile,     PlotFile,
      PlotScriptFile,         DottyFile, DottyScriptFile};
  TOutputTransaction output(directory, [ownFiles](const fs::path& folder) {
    return ExistingOutputsNamed(folder, ownFiles);
  });
  return SearchAndWrite(options, inputs, observed, settings, catchmentText, output, catchmentName,
                        validation, quiet);
}

}  // namespace

void AddCalibrateCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "calibrate", "Calibrate element parameters so that a run fits observed series");
  static TCalibrateOptions options;
  command->add_option("CATCHMENT", options.CatchmentPath, "catchment file (text or spreadsheet)")
      ->required();
  command->add_option("RAINFALL", options.RainfallPath, "rainfall file (text or spreadsheet)")
      ->required();
  command->add_option("OBSERVED", options.ObservedPath, "observed CSV (see compare)")->required();
  command
      ->add_option("--param", options.Parameters,
                   "NAME:LOW:HIGH, a column title and its bounds; NAME*:LOW:HIGH searches a "
                   "factor of each element's own value (repeat for several parameters)")
      ->required();
  command
      ->add_option("--objective", options.Objective,
                   "kge (1 - KGE), nse (1 - NSE) or volume (relative error of the totals)")
      ->capture_default_str();
  command->add_option("--weights", options.Weights,
                      "water=W,sediment=S (default 1 for each measured kind)");
  command->add_option("--start", options.Start,
                      "NAME=VALUE, the first value of the local search for a calibrated parameter "
                      "(repeat for several; default: the best design point)");
  command
      ->add_option("--validate", options.Validation,
                   "CATCHMENT RAINFALL OBSERVED: an event the calibrated values are run on "
                   "afterwards (split-sample validation), its fit reported beside the "
                   "calibration's (repeat for several)")
      ->expected(3);
  command
      ->add_option("--max-runs", options.MaxRuns,
                   "model runs of the search, exactly (the run of the calibrated values comes on "
                   "top)")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  command
      ->add_option("--elements", options.Elements,
                   "element numbers the parameters apply to (default: every plane)")
      ->delimiter(',');
  command
      ->add_option("--element", options.Element,
                   "element whose outlet was measured (default: the last element)")
      ->check(CLI::PositiveNumber);
  command->add_option("--threads", options.Threads, "threads (default: one per core)")
      ->check(CLI::PositiveNumber);
  command->add_option("-o,--output", options.Directory, "directory of the outputs")->required();
  command->add_option("--gnuplot", options.Gnuplot, "the gnuplot program")->capture_default_str();
  AddModelOptionFlags(*command, options.Model);
  command->footer(std::string(StoppedHelp) + "\n" + command->get_footer());
  command->callback([&status, command] {
    status = StatusOf("calibrate", [&] { return Calibrate(options, Quiet(*command)); });
  });
}

}  // namespace orvante::cli
