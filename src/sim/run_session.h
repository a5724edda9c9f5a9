// One run from start to closing line, as the command line and the desktop workflow do it:
// the output directory and the log are created, the simulation object runs on its own copy of
// the loaded catchment and event, and the log gets its closing line (NORMALLY or ANOMALY).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "sim/model_run.h"

namespace orvante {

// Runs the catchment and event with the log and hydrograph files in outputDir (created when
// missing). progress receives the percent done and the element index once per element.
// Raises EInOutError when the directory or the log cannot be created.
TRunResult ExecuteRun(const TCatchment& catchment, const TEvent& event,
                      const std::filesystem::path& outputDir,
                      const std::function<void(int percent, int index)>& progress = {});

}  // namespace orvante
