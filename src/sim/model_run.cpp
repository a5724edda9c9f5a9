// One run from the log's header line to its closing line, files or no files.
#include "sim/model_run.h"

#include <system_error>

#include "base/errors.h"
#include "base/float_errors.h"
#include "base/number_format.h"
#include "sim/simulation.h"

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

// Depth [mm] of gauge g's cumulative curve at time t (the curve's time unit), linear between
// breakpoints; the last depth from the last breakpoint on.
double GaugeDepthAt(const TEvent& event, int g, double t) {
  const int n = event.PairCount;
  for (int j = 2; j <= n; ++j) {
    const double t0 = event.RainTime[g][j - 1];
    const double t1 = event.RainTime[g][j];
    if (t0 <= t && t < t1) {
      const double f = (t - t0) / (t1 - t0);
      return event.CumRainCopy[g][j - 1] +
             f * (event.CumRainCopy[g][j] - event.CumRainCopy[g][j - 1]);
    }
  }
  return event.CumRainCopy[g][n];
}

// Rainfall [mm] on computed element i before interception: for a plane the gauge depth within
// the simulated period times the gauge factor, as the plane's net rain is computed before
// removing the canopy catch; channels and thalwegs intercept nothing.
double GrossRainfall(const TSimulationOrvante2007& simulation, int i) {
  const TElement& e = simulation.Catchment.Arr_elements[i];
  if (e.ElementKind != TElementKind::Plane) return 1000.0 * e.NetRainDepth;
  // The run's event and header share one time unit (seconds during the run, the catchment's
  // after it), so the interpolation holds either way.
  return e.RainFactor * GaugeDepthAt(simulation.Event, e.RainGauge,
                                     simulation.Catchment.TCatchmentRec.SimulationTime);
}

// Moves what the finished simulation computed into result: the outcome, the catchment as the
// run left it, the element records with their rainfall before interception, the totals and
// the counts.
void TakeOutputs(TSimulationOrvante2007& simulation, TRunResult& result) {
  result.Normal = simulation.CompletedFlag;
  result.Stopped = simulation.StoppedOnRequest;
  result.FileWriteFailed = simulation.FileWriteFailed;
  result.WaterBalance = simulation.WaterBalance;
  result.TotalArea = simulation.TotalArea;
  result.Elements = std::move(simulation.ElementResults);
  simulation.ElementResults.clear();
  for (std::size_t i = 0; i < result.Elements.size(); ++i) {
    result.Elements[i].RainfallBeforeInterception = GrossRainfall(simulation, static_cast<int>(i));
  }
  result.Catchment = simulation.Catchment;
  result.Counts = {.TimeStepCount = simulation.TimeStepCount,
                   .LastElementStepCount = simulation.StepCount,
                   .ObjectiveEvaluations = simulation.ObjectiveEvaluations,
                   .PlaneEvaluations = simulation.PlaneEvaluations,
                   .HydrographStoreValues = simulation.UnifiedDischarge.High()};
}

}  // namespace

const TElementResult& ElementAt(const TRunResult& result, int i) {
  static const TElementResult notComputed{};
  if (i < 0 || static_cast<std::size_t>(i) >= result.Elements.size()) return notComputed;
  return result.Elements[static_cast<std::size_t>(i)];
}

TRunResult RunModel(const TCatchment& catchment, const TEvent& event, const TRunOptions& options) {
  TRunResult result;
  result.Model = options.Model;
  result.Catchment = catchment;
  const std::unique_ptr<TLogFile> log = OpenLog(options.OutputDirectory);
  result.LogPath = log->Path();
  for (const std::string& line : ModelOptionLogLines(options.Model)) log->LogLine(line);
  std::unique_ptr<TSimulationOrvante2007> simulation;
  try {
    simulation = std::make_unique<TSimulationOrvante2007>(catchment, event, *log);
  } catch (const ERunTooLarge& error) {
    result.StartError = error.what();
    log->LogLine(result.StartError);
  } catch (const std::exception& error) {
    ClearFloatErrors();
    result.StartError = StartErrorText(catchment.TCatchmentRec, error);
    log->LogLine(result.StartError);
  }
  if (simulation) {
    simulation->OutputDirectory = options.OutputDirectory;
    simulation->ShowProgress = options.Progress;
    simulation->StopRequested = options.StopRequested;
    simulation->Model = options.Model;
    simulation->RunSimulation();
    TakeOutputs(*simulation, result);
    simulation.reset();  // its state (megabytes) is of no further use
  }
  try {
    log->LogLine(result.Normal ? NormalClosingLine : AnomalyClosingLine);
    log->Close();
  } catch (const EInOutError&) {
    result.FileWriteFailed = true;
  }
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
