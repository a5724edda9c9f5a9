// How a run of the desktop program reaches its output folder without ever mixing two runs: it
// goes through the output transaction of the command line (sim/output_transaction.h), so the
// run writes into a scratch folder inside the locked output folder, and only a normal run's
// files are moved into place at its end, after the earlier run's outputs are removed by the
// workflow's own rule (DesktopRunOutputs: its clean-up masks, only when a hydrograph file is
// there). A run stopped by Cancel or by an anomaly leaves the earlier outputs as they were; the
// files of an anomaly go to the folder FailedRunFolder inside the output folder (replacing the
// previous failed run's), so its log can be read. A second run into a locked folder, from this
// program or another, is refused. The window's other changes of the folder (RUN SIMULATION without
// data files, the clean-up, the archive, the reports) take the same lock (workflow.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/model_run.h"

namespace orvante {

// Folder inside the output folder that keeps the files of the last run ended by an anomaly.
inline constexpr const char* FailedRunFolder = "failed-run";

// The earlier run's outputs in outputDir, which a commit of the desktop program takes away:
// when a hydrograph file ("*.XLS") is there, every file matching "*.XLS", "*.txt" or
// "*.gnuplot"; otherwise none.
std::vector<std::string> DesktopRunOutputs(const std::filesystem::path& outputDir);

// Runs catchment and event into outputDir under the rules above (options.OutputDirectory is
// ignored). The result's LogPath names the log where it ends up (in outputDir after a normal
// run, in outputDir/FailedRunFolder after an anomaly, empty after a stop request) and its
// simulation writes its reports into outputDir. Raises EInOutError (EOutputError) naming the
// folder when the output folder is locked by another run or cannot be written.
TRunResult RunIntoOutputFolder(const TCatchment& catchment, const TEvent& event,
                               const std::filesystem::path& outputDir, TRunOptions options);

}  // namespace orvante
