// A run of the desktop program into its output folder through an output transaction (see
// run_output.h and sim/output_transaction.h).
#include "app/run_output.h"

#include "app/file_operations.h"
#include "sim/output_transaction.h"

namespace orvante {

// Runs the model in a scratch folder and lets the outcome decide what reaches the output folder.
// The transaction takes DesktopRunOutputs as a function, and the branch that places the files also
// sets LogPath to match.
std::vector<std::string> DesktopRunOutputs(const std::filesystem::path& outputDir) {
  std::vector<std::string> names;
  if (NoFileMatches(outputDir, "*.XLS")) return names;
  for (const char* mask : {"*.XLS", "*.txt", "*.gnuplot"}) {
    for (std::string& name : MatchingFileNames(outputDir, mask)) names.push_back(std::move(name));
  }
  return names;
}

TRunResult RunIntoOutputFolder(const TCatchment& catchment, const TEvent& event,
                               const std::filesystem::path& outputDir, TRunOptions options) {
  TOutputTransaction output(outputDir, DesktopRunOutputs);
  // Replaces the caller's folder before RunModel starts, so the run writes into the scratch
  // folder.
  options.OutputDirectory = output.ScratchDirectory();
  TRunResult result = RunModel(catchment, event, options);
  if (result.Normal) {
    output.Commit();
    result.LogPath = outputDir / "logfile.txt";
  } else if (!result.Stopped) {
    output.CommitAsFolder(FailedRunFolder);
    result.LogPath = outputDir / FailedRunFolder / "logfile.txt";
  } else {
    result.LogPath.clear();
  }
  // The simulation ran with the scratch path, so later writing through it needs the real folder.
  if (result.Simulation) result.Simulation->OutputDirectory = outputDir;
  return result;
}

}  // namespace orvante
