// One run into an output folder (see run_into_folder.h).
#include "services/run_into_folder.h"

#include "reports/report_files.h"
#include "services/output_transaction.h"

namespace orvante {

namespace {

// Writes summary.json and hydrographs.csv after every run, and the reports after a normal one,
// into directory; returns the messages of those that could not be written.
std::vector<std::string> WriteOutputs(const std::filesystem::path& directory,
                                      const TRunResult& result, const TCatchment& catchment,
                                      const TFolderRunOptions& options) {
  TRunDescription description = options.Description;
  description.Model = options.Run.Model;
  std::vector<std::string> failures =
      WriteScriptableOutputs(directory, result, catchment, description);
  // A run that ended abnormally gets no reports, so its failures can come only from the two
  // scriptable outputs.
  if (result.Normal) {
    const std::vector<std::string> reports = WriteRunReports(directory, result);
    failures.insert(failures.end(), reports.begin(), reports.end());
  }
  return failures;
}

// A null StopRequested means the caller offers no way to stop, which counts as not asked.
bool StopAsked(const TRunOptions& options) {
  return options.StopRequested != nullptr && options.StopRequested->load();
}

}  // namespace

TFolderRun RunIntoFolder(const TCatchment& catchment, const TEvent& event,
                         const std::filesystem::path& folder, const TFolderRunOptions& options) {
  // Built before the run so that a locked or unusable folder raises before any computing. Its
  // destructor removes the scratch folder on every way out without a commit, an exception from
  // RunModel included.
  TOutputTransaction output(folder, RunOutputsIn);
  TRunOptions runOptions = options.Run;
  runOptions.OutputDirectory = output.ScratchDirectory();
  TFolderRun run;
  run.Result = RunModel(catchment, event, runOptions);
  TRunResult& result = run.Result;
  // Cleared before the early return below, so that an uncommitted run never names a log in the
  // scratch folder, which is removed on return.
  result.LogPath.clear();
  run.OutputErrors = WriteOutputs(output.ScratchDirectory(), result, catchment, options);
  // The flag is read again after the outputs are written: a stop requested meanwhile still
  // prevents the commit, even if the run itself ended normally.
  run.Stopped = result.Stopped || StopAsked(options.Run);
  if (run.Stopped || result.FileWriteFailed || !run.OutputErrors.empty()) return run;
  if (result.Normal || options.Anomaly == TAnomalyOutputs::ReplaceEarlier) {
    output.Commit();
    result.LogPath = folder / "logfile.txt";
  } else {
    output.CommitAsFolder(FailedRunFolder);
    result.LogPath = folder / FailedRunFolder / "logfile.txt";
  }
  run.Committed = true;
  return run;
}

}  // namespace orvante
