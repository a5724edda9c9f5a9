// The workflow of the main window without a toolkit: the installation check at start-up,
// loading the data files, a run with its log and the archive of its outputs, the graph window
// and the reports. The window calls these operations from its events and shows, through
// TWorkflowView, what they ask it to show.
//
// One thread: a run executes on the caller's thread and calls ShowProgress once per element,
// which lets the window process events. While a run is under way the buttons are disabled and
// the operations that load, run, plot or report return without doing anything.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "app/workflow_state.h"
#include "app/workflow_view.h"

namespace orvante {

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
  void StartRun();
  void CleanOutput();
  void ArchiveOutputs();
  void ShowResults();
  // The static summary and the table report of the last run (WriteReports of reports/).
  void GenerateReport();
  using TReportWriter =
      std::function<void(const TSimulationOrvante2007&, const std::filesystem::path& outputDir,
                         std::chrono::system_clock::time_point now)>;
  // The same with another writer of the two reports.
  void GenerateReport(const TReportWriter& writeReports);
  void ShowHelp();
  void ExitProgram();
  void ShowProgress(int percent, int index);

  std::filesystem::path OutputDir() const { return State.StartDir / "output"; }
  bool Running() const { return RunUnderWay; }

  TWorkflowState State;

 private:
  // Creates output/logfile.txt afresh with its header line (a run's own log is opened the
  // same way by ExecuteRun, after CleanOutput).
  void OpenLog();
  void EnableButtons(bool report, bool results, bool run);
  std::string RandomBits();

  TWorkflowView& View;
  TClock Clock;
  std::mt19937 Random;
  bool RunUnderWay = false;
};

}  // namespace orvante
