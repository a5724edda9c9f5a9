// The workflow of the main window without a toolkit: the installation check at start-up,
// loading the data files, a run with its log and the archive of its outputs, the graph window
// and the reports. The window calls these operations from its events and shows, through
// TWorkflowView, what they ask it to show.
//
// A run is computed off the window's thread: BeginRun prepares it on the window's thread and
// hands back a TRunTask, whose Compute the window runs on a worker thread (it touches no
// window and no workflow state), passing each element's progress back to ShowProgress on its
// own thread; FinishRun then shows the outcome. One run state (RunState) decides which buttons
// work, and every button state is set from it (ButtonsFor), so a click that arrives while a
// run is under way finds its button disabled and its operation refuses to act. StartRun does
// the three steps on the caller's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/workflow_state.h"
#include "app/workflow_view.h"

namespace orvante {

// The one state of the main window that decides what its buttons do.
enum class TRunState {
  NoData,     // no data files loaded
  Ready,      // data loaded; no run yet, or the last one ended with an anomaly or was cancelled
  Running,    // a run is computing
  Stopping,   // Cancel was pressed; the run stops at its next element or step
  Completed,  // the last run terminated normally: graphs and reports are possible
};

// Which buttons of the main window are enabled.
struct TButtonStates {
  bool Load = false;     // BitBtn4 LOAD DATA FILES
  bool Run = false;      // BitBtn3 RUN SIMULATION
  bool Results = false;  // BitBtn2 WIEW RESULTS
  bool Report = false;   // BitBtn1 GENERATE REPORT
  bool Cancel = false;   // BitBtn5 CANCEL RUN
  bool Setup = false;    // Button2 GENERAL SETUP
  bool Exit = false;     // Button7 EXIT
  bool operator==(const TButtonStates&) const = default;
};

// The buttons of a run state. HELP and Credits are always enabled.
TButtonStates ButtonsFor(TRunState state);

// The files a run's inputs were loaded from, as summary.json names them.
struct TRunInputFiles {
  std::filesystem::path Catchment;
  std::filesystem::path Rainfall;
};

// One run handed from the window's thread to a worker thread: its own copies of the loaded
// catchment and event, the output folder and the stop request.
class TRunTask {
 public:
  TRunTask(const TCatchment& catchment, const TEvent& event, std::filesystem::path outputDir,
           TRunSettings settings = {}, TRunInputFiles files = {});

  // Computes the run into the output folder (RunIntoFolder, services/run_into_folder.h, with
  // an anomaly's files kept apart in its failed-run folder); called once, on any thread.
  // progress receives the percent of elements done and the element's index on that thread.
  // Never raises: a run that cannot be done, or whose files could not all be written, leaves
  // its reason in Failure (and the earlier outputs as they were).
  void Compute(const std::function<void(int percent, int index)>& progress);
  // Asks the run to stop at its next element or step; from any thread.
  void RequestStop() { Stop.store(true); }
  // The element number (ElementNo) of the element at index, or index + 1 beyond the catchment.
  int ElementNo(int index) const;

  TRunResult Result;    // what Compute computed
  std::string Failure;  // why the run could not be done (output folder locked or unwritable)

 private:
  std::unique_ptr<TCatchment> Catchment;
  std::unique_ptr<TEvent> Event;
  std::filesystem::path OutputDir;
  TRunSettings Settings;
  TRunInputFiles Files;
  std::atomic<bool> Stop{false};
};

// The archiver under the start-up directory.
#ifdef _WIN32
inline constexpr const char* ArchiverProgramName = "zip.exe";
#else
inline constexpr const char* ArchiverProgramName = "zip";
#endif

// The archive name's stamp for a moment: the local date in the short date format of the
// current C locale, "_" and the local time in its long time format, every "/", "." and ":"
// turned into "-", blanks at both ends removed ("12-15-26_03-19-04" in the C locale).
std::string ArchiveStamp(std::chrono::system_clock::time_point now);

class TOrvanteWorkflow {
 public:
  using TClock = std::function<std::chrono::system_clock::time_point()>;

  // startDir: the working directory at start-up. clock: the date and time of archive names
  // and reports (the system clock unless a test fixes it).
  TOrvanteWorkflow(TWorkflowView& view, std::filesystem::path startDir,
                   TClock clock = std::chrono::system_clock::now);

  void WindowCreated();
  // Shows a message for every missing installation item; false when anything is missing,
  // after which the workflow is reset and the main window closed.
  bool CheckInstallation();
  void ResetDisplay();
  void ResetWorkflow();
  void UpdateStatus();
  void LoadDataFiles();
  // RUN SIMULATION on the caller's thread: BeginRun, Compute (progress shown as it goes) and
  // FinishRun.
  void StartRun();
  // RUN SIMULATION, first half, on the window's thread: without data files, the earlier run's
  // outputs removed (RunOutputsIn) and a log of its header line only, both in one output
  // transaction (when another run holds the folder or the log cannot be written, the folder
  // stays as it was and the reason is shown), then the message of a run that cannot proceed;
  // otherwise the run state becomes Running and the run to compute is returned. Null when no
  // run starts (also while one is under way).
  std::shared_ptr<TRunTask> BeginRun();
  // RUN SIMULATION, second half, on the window's thread after task.Compute has returned: the
  // run state, the status lines, the end-of-run summary (Memo1), the closing message and,
  // after a normal run, the archive. A cancelled run or one that could not be done keeps the
  // previous run's result, outputs and state.
  void FinishRun(TRunTask& task);
  // The CANCEL RUN button: asks the run under way to stop.
  void CancelRun();
  TRunState RunState() const;
  // Removes the earlier run's outputs from the output folder (RunOutputsIn) under the
  // folder's lock; when another run holds it, nothing is removed and the lock message is shown.
  void CleanOutput();
  // After a normal run: an archive of the output folder's files, made under the folder's lock
  // and moved into place when complete; a folder that another run holds is shown and left as
  // it is.
  void ArchiveOutputs();
  void ShowResults();
  // The static summary and the table report of the last normal run (WriteRunReports of
  // reports/), written again from its result.
  void GenerateReport();
  using TReportWriter =
      std::function<void(const TRunResult&, const std::filesystem::path& outputDir,
                         std::chrono::system_clock::time_point now)>;
  // The same with another writer of the two reports, called while this program holds the
  // output folder's lock; when another run holds it, nothing is written and the lock message
  // is shown, and a writer's EInOutError is shown in place of the closing message.
  void GenerateReport(const TReportWriter& writeReports);
  // HELP: the workflow in five steps and where the manual is.
  void ShowHelp();
  // GENERAL SETUP: the simulation set-up of the loaded catchment and the run settings, which
  // the user may change for the coming runs.
  void GeneralSetup();
  // Credits: the model's references and the libraries and programs it uses, with licences.
  void ShowCredits();
  void ExitProgram();
  // Shows the run's progress: percent of elements done, index of the element computing.
  void ShowProgress(int percent, int index);

  std::filesystem::path OutputDir() const { return State.StartDir / "output"; }
  bool Running() const { return Phase != TRunPhase::Idle; }
  // The plotter's interactive terminal, asked once (empty when it has none).
  const std::string& PlotterTerminal();

  TWorkflowState State;

 private:
  enum class TRunPhase { Idle, Running, Stopping };

  // Sets every button from the run state.
  void ShowButtons();
  std::string RandomBits();

  TWorkflowView& View;
  TClock Clock;
  std::mt19937 Random;
  TRunPhase Phase = TRunPhase::Idle;
  std::shared_ptr<TRunTask> ActiveRun;  // the run under way, if any
  std::optional<std::string> WindowTerminal;
};

}  // namespace orvante
