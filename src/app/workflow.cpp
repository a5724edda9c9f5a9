// The workflow of the main window: installation check, loading, run, archive, graphs,
// reports. Every text the user sees goes through TWorkflowView.
#include "app/workflow.h"

#include <ctime>
#include <functional>
#include <string_view>

#include "app/graph_window.h"
#include "app/loading_window.h"
#include "app/run_results.h"
#include "app/workflow_texts.h"
#include "base/errors.h"
#include "data/text_tokens.h"
#include "services/file_operations.h"
#include "services/gnuplot_script.h"
#include "services/output_transaction.h"
#include "services/run_into_folder.h"
#include "sim/log_file.h"

namespace orvante {

namespace {

constexpr const char* ClosingText =
    "\r\n The program cannot be executed...correctly.. so WILL BE CLOSED";

// The installation items in the order of the check, with the message for a missing one.
struct TInstallationItem {
  std::filesystem::path RelativePath;
  bool Directory;
  std::string Message;
};

std::vector<TInstallationItem> InstallationItems() {
  const std::filesystem::path plotter =
      std::filesystem::path("gnuplot") / "bin" / PlotterProgramName;
  return {
      {ConverterProgramName, false,
       std::string(" The file XLS2CSV.EXE not found in the Orvante installation directory") +
           ClosingText},
      {ArchiverProgramName, false,
       std::string(" The file ZIP.EXE not found in the Orvante installation directory") +
           ClosingText},
      {"zipexclude.lst", false,
       std::string(" The file ZIPEXCLUDE.LST not found in the Orvante installation directory") +
           ClosingText},
      {plotter, false,
       std::string(" The file ..\\gnuplot\\bin\\pgnuplot.exe not found in the Orvante installation "
                   "directory") +
           ClosingText},
      {"output", true,
       std::string(" The directory ..\\OUTPUT  not found in the Orvante installation directory") +
           ClosingText},
  };
}

bool Exists(const std::filesystem::path& path, bool directory) {
  std::error_code ec;
  return directory ? std::filesystem::is_directory(path, ec)
                   : std::filesystem::is_regular_file(path, ec);
}

// The first line of the message of an action that could not change the output folder; the
// reason follows on the next line.
constexpr const char* RunFailureText = "ORVANTE 2010: the simulation could not run\r\n";
constexpr const char* CleanFailureText = "ORVANTE 2010: the earlier outputs were not removed\r\n";
constexpr const char* ArchiveFailureText = "ORVANTE 2010: no archive of the outputs was made\r\n";
constexpr const char* ReportFailureText = "ORVANTE 2010: the report could not be generated\r\n";

// Why the input check refuses the loaded files (data/input_check.h), one refusal a line after
// RunFailureText; empty when it refuses nothing or the settings turn the check off.
std::string InputRefusalText(const TWorkflowState& state) {
  if (!state.Settings.Model.InputCheck) return {};
  const TInputCheck check = CheckInputs(*state.Catchment, state.Event.get(), state.Sources);
  if (check.Refusals.empty()) return {};
  std::string text = std::string(RunFailureText) + "The input check refuses the loaded files:";
  for (const std::string& refusal : check.Refusals) text += "\r\n" + refusal;
  return text;
}

// Creates directory/logfile.txt afresh with its header line. Raises EInOutError when it cannot
// be written.
void OpenLog(const std::filesystem::path& directory) {
  TLogFile(directory / "logfile.txt").Close();
}

// Changes the output folder as one output transaction, so that no other run (of this program or
// of the command line) writes into it meanwhile: takes the folder's lock, `write` puts the new
// files into the scratch folder it is given, then the commit takes away the earlier outputs
// (earlierOutputs) and moves the new files into place. When another run holds the folder (the
// runs' own lock message), the folder cannot be used, or a file cannot be written or removed
// (EInOutError), the view shows `failure` followed by the reason and false is returned; the
// earlier outputs are then as they were (a commit either happens whole or not at all).
bool CommitToOutputFolder(TWorkflowView& view, const std::filesystem::path& outputDir,
                          TEarlierOutputs earlierOutputs, std::string_view failure,
                          const std::function<void(const std::filesystem::path& scratch)>& write) {
  try {
    TOutputTransaction output(outputDir, std::move(earlierOutputs));
    write(output.ScratchDirectory());
    output.Commit();
    return true;
  } catch (const EInOutError& error) {
    view.ShowMessage(std::string(failure) + error.what());
    return false;
  }
}

}  // namespace

std::string ArchiveStamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[64] = {};
  char time[64] = {};
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  std::string stamp = std::string(date) + "_" + time;
  stamp = ReplaceChar(stamp, '/', '-');
  stamp = ReplaceChar(stamp, '.', '-');
  stamp = ReplaceChar(stamp, ':', '-');
  return std::string(TrimBlanks(stamp));
}

TOrvanteWorkflow::TOrvanteWorkflow(TWorkflowView& view, std::filesystem::path startDir,
                                   TClock clock)
    : View(view), Clock(std::move(clock)), Random(std::random_device{}()) {
  State.StartDir = std::move(startDir);
}

void TOrvanteWorkflow::WindowCreated() {
  ResetDisplay();
  ResetWorkflow();
  UpdateStatus();
  CheckInstallation();
}

bool TOrvanteWorkflow::CheckInstallation() {
  bool complete = true;
  for (const TInstallationItem& item : InstallationItems()) {
    if (!Exists(State.StartDir / item.RelativePath, item.Directory)) {
      View.ShowMessage(item.Message);
      complete = false;
    }
  }
  if (!complete) {
    ResetWorkflow();
    View.CloseMainWindow();
  }
  return complete;
}

void TOrvanteWorkflow::ResetDisplay() {
  for (const char* label :
       {"Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label15"}) {
    View.SetLabel(label, "");
  }
  View.SetLabel("Label16", "EXPERIMENTAL Version");
  View.Refresh();
}

void TOrvanteWorkflow::ResetWorkflow() {
  if (State.SimulationDone) State.LastRun.reset();
  State.SimulationDone = false;
  State.DataFilesLoaded = false;
  if (State.CatchmentLoaded) State.Catchment.reset();
  if (State.RainfallLoaded) State.Event.reset();
  State.CatchmentLoaded = false;
  State.RainfallLoaded = false;
}

TButtonStates ButtonsFor(TRunState state) {
  TButtonStates buttons;
  switch (state) {
    case TRunState::NoData:
      buttons.Load = buttons.Setup = buttons.Exit = true;
      break;
    case TRunState::Ready:
      buttons.Load = buttons.Run = buttons.Setup = buttons.Exit = true;
      break;
    case TRunState::Running:
      buttons.Cancel = true;
      break;
    case TRunState::Stopping:
      break;
    case TRunState::Completed:
      buttons.Load = buttons.Run = buttons.Results = buttons.Report = true;
      buttons.Setup = buttons.Exit = true;
      break;
  }
  return buttons;
}

TRunState TOrvanteWorkflow::RunState() const {
  if (Phase == TRunPhase::Running) return TRunState::Running;
  if (Phase == TRunPhase::Stopping) return TRunState::Stopping;
  if (!State.DataFilesLoaded) return TRunState::NoData;
  return State.SimulationDone ? TRunState::Completed : TRunState::Ready;
}

void TOrvanteWorkflow::ShowButtons() {
  const TButtonStates buttons = ButtonsFor(RunState());
  View.SetButtonEnabled("BitBtn4", buttons.Load);
  View.SetButtonEnabled("BitBtn3", buttons.Run);
  View.SetButtonEnabled("BitBtn2", buttons.Results);
  View.SetButtonEnabled("BitBtn1", buttons.Report);
  View.SetButtonEnabled("BitBtn5", buttons.Cancel);
  View.SetButtonEnabled("Button2", buttons.Setup);
  View.SetButtonEnabled("Button7", buttons.Exit);
}

void TOrvanteWorkflow::UpdateStatus() {
  if (!State.DataFilesLoaded) {
    View.SetLabel("Label6", "CATCHMENT FILE: not loaded !");
    View.SetLabel("Label7", "RAINFALL  FILE: not loaded !");
    View.SetLabel("Label8", "SIMULATION: not performed !");
  } else {
    View.SetLabel("Label6", "CATCHMENT FILE: loaded !");
    View.SetLabel("Label7", "RAINFALL  FILE: loaded !");
    View.SetLabel("Label8",
                  State.SimulationDone ? "SIMULATION: completed" : "SIMULATION: not performed");
  }
  ShowButtons();
  View.Refresh();
}

void TOrvanteWorkflow::LoadDataFiles() {
  if (Running()) return;
  UpdateStatus();
  TLoadingWindow window(State, View);
  const TModalResult result = View.ShowLoadingWindow(window);
  if (result == TModalResult::OK && State.CatchmentLoaded && State.RainfallLoaded) {
    State.DataFilesLoaded = true;
    State.SimulationDone = false;
    UpdateStatus();
    View.ShowMessage("DATA FILES LOADED CORRECTLY\r\nTHE SIMULATION CAN PROCEED..");
  } else if (result == TModalResult::OK) {
    View.ShowMessage("Some Data files hasn't been loaded ...\r\nSimulation can't proceed");
    ResetWorkflow();
    UpdateStatus();
  } else {
    View.ShowMessage("Loading of Data files aborted ...\r\nSimulation can't proceed");
    ResetWorkflow();
    UpdateStatus();
  }
  UpdateStatus();
}

void TOrvanteWorkflow::CleanOutput() {
  CommitToOutputFolder(View, OutputDir(), RunOutputsIn, CleanFailureText,
                       [](const std::filesystem::path&) {});
}

TRunTask::TRunTask(const TCatchment& catchment, const TEvent& event,
                   std::filesystem::path outputDir, TRunSettings settings, TRunInputFiles files)
    : Catchment(std::make_unique<TCatchment>(catchment)),
      Event(std::make_unique<TEvent>(event)),
      OutputDir(std::move(outputDir)),
      Settings(settings),
      Files(std::move(files)) {}

namespace {

// Why a run's files could not all be written into outputDir (a full disk): the failed outputs
// and the engine's error lines, then that the earlier outputs are kept.
std::string UnwrittenRunText(const TFolderRun& run, const std::filesystem::path& outputDir) {
  std::string text;
  for (const std::string& failure : run.OutputErrors) text += failure + "\r\n";
  if (run.Result.FileWriteFailed) {
    for (const std::string& line : run.Result.ErrorLines) text += line + "\r\n";
  }
  return text + "The run's files could not all be written into " + outputDir.string() +
         "; the earlier outputs are as they were";
}

}  // namespace

void TRunTask::Compute(const std::function<void(int percent, int index)>& progress) {
  TFolderRunOptions options;
  options.Run.Progress = progress;
  options.Run.StopRequested = &Stop;
  options.Run.Model = Settings.Model;
  options.Description = {.Inputs = {{.Role = "catchment", .Path = Files.Catchment},
                                    {.Role = "rainfall", .Path = Files.Rainfall}},
                         .Model = Settings.Model,
                         .OutputDirectory = OutputDir.string()};
  // An anomaly's files go apart: the window goes on showing where the earlier outputs are.
  options.Anomaly = TAnomalyOutputs::KeptApart;
  try {
    TFolderRun run = RunIntoFolder(*Catchment, *Event, OutputDir, options);
    Result = std::move(run.Result);
    // A Cancel that came after the last element still cancels: nothing was committed.
    Result.Stopped = Result.Stopped || run.Stopped;
    if (!run.Committed && !run.Stopped) Failure = UnwrittenRunText(run, OutputDir);
  } catch (const std::exception& error) {
    Failure = error.what();
  }
}

int TRunTask::ElementNo(int index) const {
  if (index < 0 || index >= Catchment->StoredElementCount) return index + 1;
  return Catchment->Arr_elements[index].ElementNo;
}

std::shared_ptr<TRunTask> TOrvanteWorkflow::BeginRun() {
  if (Running()) return nullptr;
  if (!State.DataFilesLoaded) {
    // The earlier run's outputs go, and the log holds its header line only: both in one
    // transaction on the locked folder, so a full disk or another run leaves the folder as it
    // was (and says so).
    CommitToOutputFolder(View, OutputDir(), RunOutputsIn, RunFailureText, OpenLog);
    State.SimulationDone = false;
    UpdateStatus();
    View.ShowMessage(
        " The simulation can't proceed ......\r\nYou have to load datafiles before !!");
    return nullptr;
  }
  // Inputs certain to fail or to give wrong results are not run; the outputs stay as they were.
  if (const std::string refusal = InputRefusalText(State); !refusal.empty()) {
    View.ShowMessage(refusal);
    return nullptr;
  }
  ActiveRun = std::make_shared<TRunTask>(
      *State.Catchment, *State.Event, OutputDir(), State.Settings,
      TRunInputFiles{.Catchment = State.CatchmentFileName, .Rainfall = State.RainfallFileName});
  Phase = TRunPhase::Running;
  View.SetLabel("Memo1", "");
  View.SetProgress(0);
  ShowButtons();
  View.Refresh();
  return ActiveRun;
}

void TOrvanteWorkflow::CancelRun() {
  if (Phase != TRunPhase::Running || !ActiveRun) return;
  ActiveRun->RequestStop();
  Phase = TRunPhase::Stopping;
  View.SetLabel("Label5", "ORVANTE2010 stopping ...");
  ShowButtons();
  View.Refresh();
}

void TOrvanteWorkflow::FinishRun(TRunTask& task) {
  Phase = TRunPhase::Idle;
  ActiveRun.reset();
  ResetDisplay();
  if (!task.Failure.empty()) {
    UpdateStatus();
    View.ShowMessage(RunFailureText + task.Failure);
    return;
  }
  TRunResult& result = task.Result;
  const std::vector<std::string> summary = RunSummaryLines(result, OutputDir());
  std::string memo;
  for (const std::string& line : summary) memo += (memo.empty() ? "" : "\r\n") + line;
  if (result.Stopped) {
    // The earlier outputs are as they were, and so is everything that shows them.
    UpdateStatus();
    View.SetLabel("Memo1", memo);
    View.ShowMessage("ORVANTE 2010: simulation cancelled\r\nThe earlier outputs are kept");
    return;
  }
  State.LastRun = std::make_unique<TRunResult>(std::move(result));
  State.DataFilesLoaded = true;
  State.SimulationDone = State.LastRun->Normal;
  UpdateStatus();
  View.SetLabel("Memo1", memo);
  if (State.SimulationDone) {
    View.ShowMessage(std::string(NormalClosingLine));
    ArchiveOutputs();
  } else {
    View.ShowMessage(" ORVANTE 2010: simulation terminated with ANOMALY -- see log file !");
  }
}

void TOrvanteWorkflow::StartRun() {
  const std::shared_ptr<TRunTask> task = BeginRun();
  if (!task) return;
  task->Compute([this](int percent, int index) { ShowProgress(percent, index); });
  FinishRun(*task);
}

void TOrvanteWorkflow::ArchiveOutputs() {
  const std::filesystem::path output = OutputDir();
  if (NoFileMatches(output, "*.XLS")) return;
  // The archive is written into a scratch folder of the locked output folder and moved into
  // place when the archiver has ended, so it never holds files of a run that starts meanwhile
  // and no half-written archive ever stands in the output folder. The archiver's exit status
  // is not examined (its list of added files is of no use to a window); an output folder that
  // another run holds, or an archiver that cannot be started, is shown and leaves the outputs
  // as they are.
  const auto archive = [&](const std::filesystem::path& scratch) {
    const std::string name = (scratch / ("simulation" + ArchiveStamp(Clock()))).string();
    // Besides the installation's exclusion list: the scratch folders, the folder's lock file
    // (held while the archiver runs) and the failed run's folder, whose log would otherwise
    // stand twice under one name in the flat archive.
    RunProgram(
        State.StartDir / ArchiverProgramName,
        {"-j", "-r", name, output.string(), "-x@" + (State.StartDir / "zipexclude.lst").string(),
         "-x", std::string("*") + FailedRunFolder + "*",
         "*" + std::string(ScratchFolderPrefix) + "*", "*" + std::string(LockFileName)},
        TRedirection{"/dev/null", {}});
  };
  CommitToOutputFolder(View, output, NoEarlierOutputs, ArchiveFailureText, archive);
}

const std::string& TOrvanteWorkflow::PlotterTerminal() {
  if (!WindowTerminal) {
    WindowTerminal = PlotterWindowTerminal(State.StartDir / "gnuplot" / "bin" / PlotterProgramName);
  }
  return *WindowTerminal;
}

void TOrvanteWorkflow::ShowResults() {
  if (Running()) return;
  if (!State.SimulationDone) {
    View.ShowMessage("Graphs can't be generated... run simulation before");
    return;
  }
  TGraphWindow window(State, View, PlotterTerminal());
  View.ShowGraphWindow(window);
}

void TOrvanteWorkflow::GenerateReport(const TReportWriter& writeReports) {
  if (Running()) return;
  if (!State.LastRun || !State.LastRun->Normal) {
    View.ShowMessage("Report can't be generated... run simulation before");
    return;
  }
  // The writers replace each report when it is complete; the folder's lock keeps other runs out
  // while they write.
  const bool written = CommitToOutputFolder(
      View, OutputDir(), NoEarlierOutputs, ReportFailureText,
      [&](const std::filesystem::path&) { writeReports(*State.LastRun, OutputDir(), Clock()); });
  if (!written) return;
  View.ShowMessage(
      "Report of the simulation generated... \r\nTEXT REPORT  file: "
      "Orvante2010_static_output.txt\r\nTABLE REPORT file: "
      "Orvante2010_static_output_table.xls\r\nThe Files have been saved in   ..\\OUTPUT  "
      "directory");
}

void TOrvanteWorkflow::ShowHelp() {
  View.ShowMessage(HelpText(State.StartDir));
}

void TOrvanteWorkflow::GeneralSetup() {
  if (Running()) return;
  View.ShowSetupWindow(GeneralSetupText(State.Catchment.get(), State.StartDir), State.Settings);
}

void TOrvanteWorkflow::ShowCredits() {
  View.ShowMessage(CreditsText());
}

void TOrvanteWorkflow::ExitProgram() {
  if (Running()) return;
  ResetWorkflow();
  View.CloseMainWindow();
}

std::string TOrvanteWorkflow::RandomBits() {
  std::uniform_int_distribution<int> length(0, 13);
  std::uniform_int_distribution<int> first(0, 1);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const int n = length(Random);
  std::string bits(1, first(Random) == 0 ? '0' : '1');
  for (int i = 0; i < n; ++i) bits += uniform(Random) > 0.5 ? '1' : '0';
  return bits;
}

void TOrvanteWorkflow::ShowProgress(int percent, int index) {
  if (Phase != TRunPhase::Stopping) View.SetLabel("Label5", "ORVANTE2010 running ...");
  View.SetLabel("Label2", RandomBits());
  View.SetLabel("Label3", RandomBits());
  View.SetLabel("Label4", RandomBits());
  View.SetLabel("Label15", std::to_string(ActiveRun ? ActiveRun->ElementNo(index) : index + 1));
  View.SetProgress(percent);
  View.Refresh();
}

}  // namespace orvante
