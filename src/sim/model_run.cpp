// One run from the log's header line to its closing line, files or no files.
#include "sim/model_run.h"

#include <system_error>

#include "base/errors.h"
#include "base/float_errors.h"
#include "base/number_format.h"

namespace orvante {

namespace {

std::unique_ptr<TLogFile> OpenLog(const std::filesystem::path& outputDir) {
  if (outputDir.empty()) return std::make_unique<TLogFile>();
  std::error_code failure;
  std::filesystem::create_directories(outputDir, failure);
  if (failure) {
    throw EInOutError("Cannot create the output directory " + outputDir.string() + ": " +
                      failure.message());
  }
  return std::make_unique<TLogFile>(outputDir / "logfile.txt");
}

// Why a header that gives no step count (a time step of 0, say) cannot start a run.
std::string StartErrorText(const TCatchmentRec& header, const std::exception& error) {
  return "Cannot start the run: no number of time steps from SimulationTime " +
         FormatGeneral(header.SimulationTime) + " and TimeStep " + FormatGeneral(header.TimeStep) +
         " (" + error.what() + ")";
}

}  // namespace

TRunResult RunModel(const TCatchment& catchment, const TEvent& event, const TRunOptions& options) {
  TRunResult result;
  result.Log = OpenLog(options.OutputDirectory);
  TLogFile* log = result.Log.get();
  result.LogPath = log->Path();
  for (const std::string& line : ModelOptionLogLines(options.Model)) log->LogLine(line);
  try {
    result.Simulation = std::make_unique<TSimulationOrvante2007>(catchment, event, *log);
  } catch (const ERunTooLarge& error) {
    result.StartError = error.what();
    log->LogLine(result.StartError);
  } catch (const std::exception& error) {
    ClearFloatErrors();
    result.StartError = StartErrorText(catchment.TCatchmentRec, error);
    log->LogLine(result.StartError);
  }
  if (TSimulationOrvante2007* simulation = result.Simulation.get()) {
    simulation->OutputDirectory = options.OutputDirectory;
    simulation->ShowProgress = options.Progress;
    simulation->StopRequested = options.StopRequested;
    simulation->Model = options.Model;
    simulation->RunSimulation();
    result.Normal = simulation->CompletedFlag;
    result.Stopped = simulation->StoppedOnRequest;
    result.WaterBalance = simulation->WaterBalance;
    result.Elements = std::move(simulation->ElementResults);
    simulation->ElementResults.clear();
  }
  log->LogLine(result.Normal ? NormalClosingLine : AnomalyClosingLine);
  log->Close();
  result.LogLines = log->Lines();
  if (!result.Normal) result.ErrorLines = LastErrorLines(result.LogLines);
  return result;
}

std::vector<TBalanceAlarm> BalanceAlarms(const TRunResult& result) {
  std::vector<TBalanceAlarm> alarms;
  for (const TElementResult& element : result.Elements) {
    if (BalanceAlarm(element.Summary)) {
      alarms.push_back({element.ElementNo, element.Summary.BalanceErrorPercent});
    }
  }
  return alarms;
}

bool RunFailedToWrite(const TRunResult& result) {
  for (const std::string& line : result.LogLines) {
    if (line.find("Cannot write ") != std::string::npos ||
        line.find("Cannot create ") != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> LastErrorLines(const std::vector<std::string>& logLines) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < logLines.size(); ++i) {
    if (logLines[i].rfind("ERROR", 0) == 0 || logLines[i].rfind("Cannot start", 0) == 0) {
      first = i;
    }
  }
  if (first == 0 && logLines.size() > 3) first = logLines.size() - 3;
  return {logLines.begin() + static_cast<std::ptrdiff_t>(first), logLines.end()};
}

}  // namespace orvante
