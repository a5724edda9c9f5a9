// One run from the log's header line to its closing line.
#include "sim/run_session.h"

#include <system_error>

#include "base/errors.h"
#include "base/number_format.h"

namespace orvante {

TRunOutcome ExecuteRun(const TCatchment& catchment, const TEvent& event,
                       const std::filesystem::path& outputDir,
                       const std::function<void(int percent, int index)>& progress) {
  std::error_code failure;
  std::filesystem::create_directories(outputDir, failure);
  if (failure) {
    throw EInOutError("Cannot create the output directory " + outputDir.string() + ": " +
                      failure.message());
  }
  TRunOutcome outcome;
  outcome.LogPath = outputDir / "logfile.txt";
  TLogFile log(outcome.LogPath);
  try {
    outcome.Simulation = std::make_unique<TSimulationOrvante2007>(catchment, event, log);
  } catch (const std::exception& error) {
    // A header that gives no step count (a time step of 0, say) cannot start a run.
    ClearFloatErrors();
    const TCatchmentRec& header = catchment.TCatchmentRec;
    outcome.StartError = "Cannot start the run: no number of time steps from SimulationTime " +
                         FormatGeneral(header.SimulationTime) + " and TimeStep " +
                         FormatGeneral(header.TimeStep) + " (" + error.what() + ")";
    log.LogLine(outcome.StartError);
  }
  if (outcome.Simulation) {
    outcome.Simulation->OutputDirectory = outputDir;
    outcome.Simulation->ShowProgress = progress;
    outcome.Simulation->RunSimulation();
    outcome.Normal = outcome.Simulation->CompletedFlag;
  }
  log.LogLine(outcome.Normal ? NormalClosingLine : AnomalyClosingLine);
  log.Close();
  return outcome;
}

}  // namespace orvante
