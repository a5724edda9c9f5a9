// One run with its files in an output directory.
#include "sim/run_session.h"

namespace orvante {

TRunResult ExecuteRun(const TCatchment& catchment, const TEvent& event,
                      const std::filesystem::path& outputDir,
                      const std::function<void(int percent, int index)>& progress) {
  TRunOptions options;
  options.OutputDirectory = outputDir;
  options.Progress = progress;
  return RunModel(catchment, event, options);
}

}  // namespace orvante
