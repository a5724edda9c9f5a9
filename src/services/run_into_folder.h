// One run into an output folder, the same for every client (the command line's run, the
// desktop program, the Python module): the folder's output transaction and lock
// (services/output_transaction.h), the run with its log and hydrograph files in the
// transaction's scratch folder, summary.json and hydrographs.csv after every run, the three
// reports after a normal run, and the commit, which takes away every earlier output of a run
// (IsRunOutputName) and nothing else. The folder never mixes two runs:
//   - a normal run replaces the earlier outputs;
//   - a run ended by an anomaly replaces them too (TAnomalyOutputs::ReplaceEarlier), or goes
//     into the folder FailedRunFolder inside the output folder, replacing the previous failed
//     run's and leaving the earlier outputs as they were (TAnomalyOutputs::KeptApart);
//   - a run stopped on request, or one whose files could not all be written (a full disk),
//     commits nothing: the earlier outputs stay as they were.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/catchment.h"
#include "data/event.h"
#include "reports/scriptable_outputs.h"
#include "sim/model_run.h"

namespace orvante {

// Folder inside the output folder that keeps the files of the last run ended by an anomaly,
// when the client keeps such runs apart.
inline constexpr const char* FailedRunFolder = "failed-run";

// Where the files of a run that ended with an anomaly go.
enum class TAnomalyOutputs {
  ReplaceEarlier,  // into the output folder, in place of the earlier outputs
  KeptApart,       // into FailedRunFolder; the earlier outputs stay
};

struct TFolderRunOptions {
  TRunOptions Run;  // progress, stop request and model options; its OutputDirectory is not read
  // What summary.json records of the run: its input files and the output folder as the user
  // gave it (its Model is taken from Run.Model).
  TRunDescription Description;
  TAnomalyOutputs Anomaly = TAnomalyOutputs::ReplaceEarlier;
};

struct TFolderRun {
  // The run's result; its LogPath names the log where it ends up after the commit (empty when
  // nothing was committed).
  TRunResult Result;
  // The outputs written after the run that failed (summary.json, hydrographs.csv, a report),
  // each with its message; a failure of the engine's own files is Result.FileWriteFailed.
  std::vector<std::string> OutputErrors;
  bool Committed = false;  // the run's files are in place
  bool Stopped = false;    // the run, or the caller before the commit, asked to stop
};

// Runs catchment (as loaded; the run takes its own copy) and event into folder under the rules
// above. Raises EOutputError (EOutputLocked) naming the folder when it is locked by another run
// or cannot be used, before anything runs; EOutputError when the commit fails.
TFolderRun RunIntoFolder(const TCatchment& catchment, const TEvent& event,
                         const std::filesystem::path& folder, const TFolderRunOptions& options);

}  // namespace orvante
