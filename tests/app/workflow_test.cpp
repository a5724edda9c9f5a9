// The main window's workflow driven through the recording window double: installation check,
// loading, a run with its log and archive, the output clean-up, graphs, reports and exit, and
// the output folder that another run holds.
#include "app/workflow.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "app/recording_view.h"
#include "base/errors.h"
#include "services/file_operations.h"
#include "services/output_transaction.h"
#include "support/cli_runner.h"
#include "support/installation.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::Archiver;
using testing::Converter;
using testing::ExclusionList;
using testing::MakeInstallation;
using testing::OutputFolder;
using testing::Plotter;
using testing::ReadFile;
using testing::TempDir;
using testing::TRecordingView;

const std::filesystem::path Examples =
    std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples" / "stress";
const std::filesystem::path PlanesCatchment = Examples / "planes-only" / "catchment.txt";
const std::filesystem::path Rainfall = Examples / "rainfall.txt";

// The regular files of a folder by name with their contents.
using TFolderFiles = std::map<std::string, std::string>;
TFolderFiles FolderFiles(const std::filesystem::path& folder) {
  TFolderFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// The names of a folder's files, for a message.
std::string Names(const TFolderFiles& files) {
  std::string names;
  for (const auto& [name, content] : files) names += name + " ";
  return names;
}

// Every entry below a folder by its path relative to it: a file with its contents, a folder
// as "<folder>".
using TFolderTree = std::map<std::string, std::string>;
TFolderTree FolderTree(const std::filesystem::path& folder) {
  TFolderTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    tree[name] = entry.is_directory() ? "<folder>" : ReadFile(entry.path());
  }
  return tree;
}

// The message of an output transaction refused on a folder that another run holds.
std::string LockMessage(const std::filesystem::path& folder) {
  try {
    const TOutputTransaction refused(folder);
  } catch (const EOutputLocked& error) {
    return error.what();
  }
  ADD_FAILURE() << folder << " is not locked";
  return {};
}

std::string Closing(const std::string& first) {
  return first + "\r\n The program cannot be executed...correctly.. so WILL BE CLOSED";
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// 15 December 2026, 03:19:04 UTC.
std::chrono::system_clock::time_point FixedNow() {
  return std::chrono::system_clock::from_time_t(1797304744);
}

// The loading window's clicks: load each file the dialog replies name, then close with result.
TRecordingView::TLoadingScript LoadBoth(TModalResult result) {
  return [result](TLoadingWindow& window) {
    window.LoadCatchment();
    window.LoadRainfall();
    return result;
  };
}

class WorkflowTest : public ::testing::Test {
 protected:
  WorkflowTest() : StartDir(Dir / "Orvante 2010; \"install\"") { MakeInstallation(StartDir); }

  // Loads both example files and closes the loading window with OK.
  void LoadExample(const std::filesystem::path& catchment = PlanesCatchment,
                   const std::filesystem::path& rainfall = Rainfall) {
    View.DialogReplies = {catchment, rainfall};
    View.LoadingScript = LoadBoth(TModalResult::OK);
    Workflow.LoadDataFiles();
    View.Messages.clear();
  }

  std::filesystem::path Output() const { return StartDir / "output"; }

  // The planes catchment with a time step of 0, which gives no step count: the input check
  // refuses it; run without the check, the run cannot start and ends with an ANOMALY.
  std::filesystem::path ZeroStepCatchment() const {
    std::ifstream in(PlanesCatchment);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string header = "0 40 120 18 0.25 0 2 2 0 0";
    EXPECT_NE(text.find(header), std::string::npos);
    text.replace(text.find(header), header.size(), "0 40 120 18 0 0 2 2 0 0");
    WriteFile(Dir / "zero-step.txt", text);
    return Dir / "zero-step.txt";
  }

  TempDir Dir;
  std::filesystem::path StartDir;
  TRecordingView View;
  TOrvanteWorkflow Workflow{View, StartDir, FixedNow};
};

TEST_F(WorkflowTest, CompleteInstallationStartsWithNothingLoaded) {
  Workflow.WindowCreated();

  EXPECT_TRUE(View.Messages.empty());
  EXPECT_FALSE(View.Closed);
  EXPECT_EQ(View.Label("Label6"), "CATCHMENT FILE: not loaded !");
  EXPECT_EQ(View.Label("Label7"), "RAINFALL  FILE: not loaded !");
  EXPECT_EQ(View.Label("Label8"), "SIMULATION: not performed !");
  EXPECT_EQ(View.Label("Label16"), "EXPERIMENTAL Version");
  for (const char* button : {"BitBtn1", "BitBtn2", "BitBtn3"}) EXPECT_FALSE(View.Enabled(button));
}

TEST(WorkflowStartUp, MissingItemsAreReportedInTableOrderAndEndTheProgram) {
  TempDir dir;
  MakeInstallation(dir.path(), {OutputFolder, Archiver});
  TRecordingView view;
  TOrvanteWorkflow workflow(view, dir.path());

  workflow.WindowCreated();

  const std::vector<std::string> expected = {
      "message: " + Closing(" The file ZIP.EXE not found in the Orvante installation directory"),
      "message: " +
          Closing(" The directory ..\\OUTPUT  not found in the Orvante installation directory"),
      "close"};
  EXPECT_EQ(view.Events, expected);
  EXPECT_TRUE(view.Closed);
}

TEST(WorkflowStartUp, EveryItemHasItsMessage) {
  TempDir dir;
  MakeInstallation(dir.path(), {Converter, ExclusionList, Plotter});
  // A directory where a file belongs does not count as the file.
  std::filesystem::create_directory(dir / "zipexclude.lst");
  TRecordingView view;
  TOrvanteWorkflow workflow(view, dir.path());

  EXPECT_FALSE(workflow.CheckInstallation());

  const std::vector<std::string> expected = {
      Closing(" The file XLS2CSV.EXE not found in the Orvante installation directory"),
      Closing(" The file ZIPEXCLUDE.LST not found in the Orvante installation directory"),
      Closing(" The file ..\\gnuplot\\bin\\pgnuplot.exe not found in the Orvante installation "
              "directory")};
  EXPECT_EQ(view.Messages, expected);
}

TEST_F(WorkflowTest, OkAfterLoadingOnlyTheCatchmentLeavesRunDisabled) {
  View.DialogReplies = {PlanesCatchment};
  View.LoadingScript = [](TLoadingWindow& window) {
    window.LoadCatchment();
    EXPECT_EQ(window.Label3, "LOADED");
    EXPECT_EQ(window.Label4, "NOT LOADED");
    return TModalResult::OK;
  };

  Workflow.LoadDataFiles();

  EXPECT_EQ(View.Messages,
            std::vector<std::string>{
                "Some Data files hasn't been loaded ...\r\nSimulation can't proceed"});
  EXPECT_FALSE(View.Enabled("BitBtn3"));
  EXPECT_FALSE(Workflow.State.CatchmentLoaded);
  EXPECT_FALSE(Workflow.State.DataFilesLoaded);
  EXPECT_EQ(View.Label("Label6"), "CATCHMENT FILE: not loaded !");
}

TEST_F(WorkflowTest, CancellingTheRainfallDialogAfterALoadClearsRainfallLoaded) {
  View.DialogReplies = {PlanesCatchment, Rainfall, std::nullopt};
  View.LoadingScript = [this](TLoadingWindow& window) {
    window.LoadCatchment();
    window.LoadRainfall();
    EXPECT_TRUE(Workflow.State.RainfallLoaded);
    window.LoadRainfall();  // the dialog is cancelled this time
    EXPECT_FALSE(Workflow.State.RainfallLoaded);
    EXPECT_TRUE(Workflow.State.CatchmentLoaded);
    return TModalResult::OK;
  };

  Workflow.LoadDataFiles();

  const std::vector<std::string> expected = {
      "File loading Aborted!",
      "Some Data files hasn't been loaded ...\r\nSimulation can't proceed"};
  EXPECT_EQ(View.Messages, expected);
  EXPECT_FALSE(View.Enabled("BitBtn3"));
}

TEST_F(WorkflowTest, LoadingBothFilesEnablesRun) {
  View.DialogReplies = {PlanesCatchment, Rainfall};
  View.LoadingScript = LoadBoth(TModalResult::OK);

  Workflow.LoadDataFiles();

  EXPECT_EQ(View.Messages, std::vector<std::string>{
                               "DATA FILES LOADED CORRECTLY\r\nTHE SIMULATION CAN PROCEED.."});
  EXPECT_TRUE(View.Enabled("BitBtn3"));
  EXPECT_FALSE(View.Enabled("BitBtn2"));
  EXPECT_EQ(View.Label("Label8"), "SIMULATION: not performed");
  ASSERT_EQ(View.Dialogs.size(), 2u);
  EXPECT_EQ(View.Dialogs[0].Title, "Catchment/Simulation data structire loading");
  // Every spreadsheet the converter reads, and .csv, shows at first.
  EXPECT_EQ(View.Dialogs[0].Filter,
            "catchment (*.xls;*.xlsx;*.ods;*.csv)|*.xls;*.xlsx;*.ods;*.csv|anyfile |*.*");
  EXPECT_EQ(View.Dialogs[1].Filter,
            "rainfall (*.xls;*.xlsx;*.ods;*.csv)|*.xls;*.xlsx;*.ods;*.csv|anyfile |*.*");
  EXPECT_EQ(Workflow.State.Catchment->TCatchmentRec.ElementCount, 5);
  EXPECT_GT(Workflow.State.Event->PairCount, 0);
}

TEST_F(WorkflowTest, ClosingTheLoadingWindowOtherwiseAbortsTheLoad) {
  View.DialogReplies = {PlanesCatchment, Rainfall};
  View.LoadingScript = LoadBoth(TModalResult::Cancel);

  Workflow.LoadDataFiles();

  EXPECT_EQ(View.Messages, std::vector<std::string>{
                               "Loading of Data files aborted ...\r\nSimulation can't proceed"});
  EXPECT_FALSE(Workflow.State.CatchmentLoaded);
  EXPECT_FALSE(Workflow.State.Catchment);
  EXPECT_FALSE(View.Enabled("BitBtn3"));
}

// A run on a clean output directory (no .XLS file) deletes nothing; after its normal end the
// archive holds the run's outputs and leaves out the earlier archive that zipexclude.lst names.
TEST_F(WorkflowTest, NormalRunKeepsOtherFilesAndArchivesItsOutputs) {
  setenv("TZ", "UTC", 1);
  tzset();
  WriteFile(Output() / "notes.txt", "kept");
  WriteFile(Output() / "simulation-earlier.zip", "an earlier archive");
  LoadExample();

  Workflow.StartRun();

  EXPECT_EQ(View.Messages,
            std::vector<std::string>{" ORVANTE 2010 : simulation terminated NORMALLY !"});
  EXPECT_TRUE(std::filesystem::exists(Output() / "notes.txt"));
  EXPECT_TRUE(Workflow.State.SimulationDone);
  for (const char* button : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"}) {
    EXPECT_TRUE(View.Enabled(button)) << button;
  }
  EXPECT_EQ(View.Label("Label8"), "SIMULATION: completed");
  EXPECT_EQ(View.Label("Label5"), "");  // the display is reset after the run
  // The bar starts from 0, then moves once per element.
  EXPECT_EQ(View.ProgressValues, (std::vector<int>{0, 20, 40, 60, 80, 100}));

  const std::vector<std::string> log = testing::ReadLines(Output() / "logfile.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), LogHeaderLine);
  EXPECT_EQ(log.back(), NormalClosingLine);

  // The stamp of 2026-12-15 03:19:04 UTC in the C locale's %x and %X formats.
  const std::filesystem::path archive = Output() / "simulation12-15-26_03-19-04.zip";
  ASSERT_TRUE(std::filesystem::exists(archive));
  const std::filesystem::path listing = Dir / "listing.txt";
  ASSERT_EQ(RunProgram("unzip", {"-l", archive.string()}, {listing}), 0);
  const std::string names = ReadFile(listing);
  for (const char* name :
       {"element-1-hydsed.xls", "element-6-hydsed.xls", "logfile.txt", "notes.txt"}) {
    EXPECT_NE(names.find(name), std::string::npos) << name << " missing from\n" << names;
  }
  EXPECT_EQ(names.find("simulation-earlier.zip"), std::string::npos) << names;
}

// The names of the files an archive holds (the archiver stores them without folders).
std::set<std::string> ArchivedNames(const std::filesystem::path& archive,
                                    const std::filesystem::path& listing) {
  EXPECT_EQ(RunProgram("unzip", {"-Z1", archive.string()}, {listing}), 0);
  std::istringstream lines(ReadFile(listing));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// The command line and the desktop program share one run into a folder: a desktop run after a
// command-line run of a larger catchment into the same folder takes away every output of the
// earlier run (its hydrograph files of elements 4 and 7, its reports, summary.json,
// hydrographs.csv, and the graph drawn from it), keeps the user's own file, and archives its
// own outputs only.
TEST_F(WorkflowTest, ADesktopRunAfterACommandLineRunLeavesNoEarlierOutput) {
  const auto cli = testing::RunCli(
      {"run", (Examples / "catchment.txt").string(), Rainfall.string(), "-o", Output().string()});
  ASSERT_EQ(cli.Status, 0) << cli.Err;
  ASSERT_TRUE(std::filesystem::exists(Output() / "element-7-hydsed.xls"));
  WriteFile(Output() / "output.gnuplot", "the earlier run's graph script");
  WriteFile(Output() / "orvante2008image.png", "the earlier run's graph");
  WriteFile(Output() / "notes.txt", "the user's own");
  LoadExample();  // planes 1, 2, 3, 5 and 6

  Workflow.StartRun();

  ASSERT_TRUE(Workflow.State.SimulationDone);
  const std::set<std::string> runOutputs = {"element-1-hydsed.xls",
                                            "element-2-hydsed.xls",
                                            "element-3-hydsed.xls",
                                            "element-5-hydsed.xls",
                                            "element-6-hydsed.xls",
                                            "logfile.txt",
                                            "Orvante2010_static_output.txt",
                                            "Orvante2010_static_output_table.xls",
                                            "Orvante2010_static_output_table.csv",
                                            "summary.json",
                                            "hydrographs.csv"};
  std::set<std::string> expected = runOutputs;
  expected.insert("notes.txt");
  std::set<std::string> present;
  std::filesystem::path archive;
  for (const auto& [name, content] : FolderFiles(Output())) {
    if (name.ends_with(".zip")) {
      archive = Output() / name;
    } else {
      present.insert(name);
    }
  }
  EXPECT_EQ(present, expected);
  // What is there is this run's: the summary names the planes catchment.
  EXPECT_NE(ReadFile(Output() / "summary.json").find("planes-only"), std::string::npos);
  ASSERT_FALSE(archive.empty());
  EXPECT_EQ(ArchivedNames(archive, Dir / "listing.txt"), expected);
}

// An anomaly after a normal run: the earlier run's outputs stay exactly as they were, the
// failed run's log is kept apart in failed-run/, and the window shows its error lines.
TEST_F(WorkflowTest, AnAnomalyKeepsTheEarlierOutputsAndShowsItsErrorLines) {
  LoadExample();
  Workflow.StartRun();
  const TFolderFiles earlier = FolderFiles(Output());
  LoadExample(ZeroStepCatchment());
  Workflow.State.Settings.Model.InputCheck = false;  // the engine's own start error

  Workflow.StartRun();

  EXPECT_EQ(View.Messages,
            std::vector<std::string>{
                " ORVANTE 2010: simulation terminated with ANOMALY -- see log file !"});
  EXPECT_EQ(Workflow.RunState(), TRunState::Ready);
  EXPECT_FALSE(Workflow.State.SimulationDone);
  EXPECT_TRUE(View.Enabled("BitBtn3"));
  EXPECT_FALSE(View.Enabled("BitBtn2"));
  const TFolderFiles now = FolderFiles(Output());
  EXPECT_TRUE(now == earlier) << Names(now) << "\nwhere there were\n" << Names(earlier);
  EXPECT_EQ(testing::ReadLines(Output() / "failed-run" / "logfile.txt").back(), AnomalyClosingLine);
  const std::string summary = View.Label("Memo1");
  EXPECT_NE(summary.find("terminated with ANOMALY"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Cannot start the run"), std::string::npos) << summary;
  EXPECT_NE(summary.find((Output() / "failed-run" / "logfile.txt").string()), std::string::npos);
}

// RUN SIMULATION runs the input check first: inputs it refuses are not run, the window shows
// the check's lines (naming the loaded file, its line and the field) and the earlier outputs
// and state stay as they were; the same inputs run once the check is turned off.
TEST_F(WorkflowTest, TheInputCheckRefusesARunBeforeItStarts) {
  LoadExample();
  Workflow.StartRun();
  const TFolderFiles earlier = FolderFiles(Output());
  const std::filesystem::path catchment = ZeroStepCatchment();
  LoadExample(catchment);

  Workflow.StartRun();

  ASSERT_EQ(View.Messages.size(), 1u);
  EXPECT_EQ(View.Messages[0],
            "ORVANTE 2010: the simulation could not run\r\nThe input check refuses the loaded "
            "files:\r\n" +
                catchment.string() + ":2: header, TimeStep 0: the time step must be positive");
  EXPECT_EQ(Workflow.RunState(), TRunState::Ready);
  const TFolderFiles now = FolderFiles(Output());
  EXPECT_TRUE(now == earlier) << Names(now) << "\nwhere there were\n" << Names(earlier);

  View.Messages.clear();
  Workflow.State.Settings.Model.InputCheck = false;
  Workflow.StartRun();
  EXPECT_EQ(View.Messages, std::vector<std::string>{" ORVANTE 2010: simulation terminated with "
                                                    "ANOMALY -- see log file !"});
}

// The check refuses what the engine would run without a word: columns swapped together with
// their titles (the same lines as the command line and the Python module give), a cumulative
// rainfall that goes down, a rainfall that ends at time 0. Nothing runs and the earlier
// outputs stay.
TEST_F(WorkflowTest, TheInputCheckRefusesSwappedTitlesAndFaultyRainfalls) {
  const std::filesystem::path swapped =
      std::filesystem::path(ORVANTE_FIXTURES) / "swapped-titles" / "catchment.txt";
  WriteFile(Dir / "down.txt", "0 0\n10 5\n20 3\n30 6\n");
  WriteFile(Dir / "instant.txt", "0 0\n");
  struct Case {
    std::filesystem::path Catchment, Rainfall;
    std::vector<std::string> Refusals;
  };
  const Case cases[] = {
      {swapped,
       Rainfall,
       {swapped.string() + ":3: column 6 is titled \"CapillaryDrive\" where SatConductivity (or "
                           "ks) is expected: a row's values are read by their position, not by "
                           "the titles",
        swapped.string() + ":3: column 7 is titled \"SatConductivity\" where CapillaryDrive (or "
                           "g) is expected: a row's values are read by their position, not by "
                           "the titles"}},
      {PlanesCatchment,
       Dir / "down.txt",
       {(Dir / "down.txt").string() + ":3: cumulative rainfall 3 mm is less than the 5 mm of line "
                                      "2: a cumulative depth never goes down"}},
      {PlanesCatchment,
       Dir / "instant.txt",
       {(Dir / "instant.txt").string() + ":1: the rainfall ends at time 0: a run stops 0.001 "
                                         "before the last rainfall time, so nothing would be "
                                         "simulated"}},
  };
  LoadExample();
  Workflow.StartRun();
  const TFolderFiles earlier = FolderFiles(Output());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rainfall.string());
    LoadExample(c.Catchment, c.Rainfall);
    Workflow.StartRun();
    std::string expected =
        "ORVANTE 2010: the simulation could not run\r\nThe input check refuses the loaded files:";
    for (const std::string& refusal : c.Refusals) expected += "\r\n" + refusal;
    EXPECT_EQ(View.Messages, std::vector<std::string>{expected});
    EXPECT_EQ(Workflow.RunState(), TRunState::Ready);
    EXPECT_TRUE(FolderFiles(Output()) == earlier);
  }
}

// A normal run after an anomaly: the archive is made (the failed run's log, kept apart, does
// not stand in it beside the run's own), and no scratch folder is left in the output folder.
TEST_F(WorkflowTest, TheArchiveAfterAnAnomalyHoldsTheNormalRunOnly) {
  LoadExample(ZeroStepCatchment());
  Workflow.State.Settings.Model.InputCheck = false;  // the engine's own start error
  Workflow.StartRun();
  ASSERT_TRUE(std::filesystem::exists(Output() / "failed-run" / "logfile.txt"));
  LoadExample();

  Workflow.StartRun();

  ASSERT_TRUE(Workflow.State.SimulationDone);
  std::vector<std::filesystem::path> archives, folders;
  for (const auto& entry : std::filesystem::directory_iterator(Output())) {
    if (entry.path().extension() == ".zip") archives.push_back(entry.path());
    if (entry.is_directory()) folders.push_back(entry.path().filename());
  }
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(folders, std::vector<std::filesystem::path>{"failed-run"});
  const std::filesystem::path listing = Dir / "listing.txt";
  ASSERT_EQ(RunProgram("unzip", {"-Z1", archives[0].string()}, {listing}), 0);
  std::vector<std::string> names;
  std::istringstream lines(ReadFile(listing));
  for (std::string name; std::getline(lines, name);) names.push_back(name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "logfile.txt"), 1) << ReadFile(listing);
  EXPECT_EQ(std::count(names.begin(), names.end(), "element-1-hydsed.xls"), 1);
}

// Cancel while the first element's progress shows: the run stops before computing it, every
// button but none is disabled until it has stopped, and the earlier run's outputs and state
// (graphs and reports of that run) are as they were.
TEST_F(WorkflowTest, CancelStopsTheRunAndKeepsTheEarlierOutputs) {
  LoadExample();
  Workflow.StartRun();
  const TFolderFiles earlier = FolderFiles(Output());
  const TRunResult* earlierRun = Workflow.State.LastRun.get();
  View.Messages.clear();
  std::vector<TRunState> states;
  View.OnProgress = [&](int percent) {
    if (percent == 0) return;  // the bar set back as the run starts
    states.push_back(Workflow.RunState());
    EXPECT_TRUE(View.Enabled("BitBtn5"));  // CANCEL RUN
    for (const char* button : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "Button2", "Button7"}) {
      EXPECT_FALSE(View.Enabled(button)) << button << " enabled during a run";
    }
    Workflow.CancelRun();
    states.push_back(Workflow.RunState());
    EXPECT_FALSE(View.Enabled("BitBtn5"));
  };

  Workflow.StartRun();

  EXPECT_EQ(states, (std::vector<TRunState>{TRunState::Running, TRunState::Stopping}));
  EXPECT_EQ(View.Messages,
            std::vector<std::string>{
                "ORVANTE 2010: simulation cancelled\r\nThe earlier outputs are kept"});
  const TFolderFiles now = FolderFiles(Output());
  EXPECT_TRUE(now == earlier) << Names(now) << "\nwhere there were\n" << Names(earlier);
  EXPECT_FALSE(std::filesystem::exists(Output() / "failed-run"));
  EXPECT_EQ(Workflow.RunState(), TRunState::Completed);
  EXPECT_EQ(Workflow.State.LastRun.get(), earlierRun);
  EXPECT_TRUE(View.Enabled("BitBtn2"));
  EXPECT_FALSE(View.Enabled("BitBtn5"));
  EXPECT_NE(View.Label("Memo1").find("cancelled"), std::string::npos);
}

// A run on a thread of its own, as the window runs it: the window's thread stays free, and
// the run's result reaches the window only through FinishRun.
TEST_F(WorkflowTest, ARunComputesOnAWorkerThread) {
  LoadExample();
  const std::shared_ptr<TRunTask> task = Workflow.BeginRun();
  ASSERT_TRUE(task);
  EXPECT_EQ(Workflow.BeginRun(), nullptr);  // a second click starts nothing
  std::atomic<int> elements{0};
  std::thread worker([&] { task->Compute([&](int, int) { ++elements; }); });
  worker.join();
  EXPECT_EQ(elements.load(), 5);
  EXPECT_EQ(View.ProgressValues, std::vector<int>{0});  // the worker touched no window
  EXPECT_EQ(Workflow.RunState(), TRunState::Running);

  Workflow.FinishRun(*task);

  EXPECT_EQ(Workflow.RunState(), TRunState::Completed);
  EXPECT_EQ(View.Messages,
            std::vector<std::string>{" ORVANTE 2010 : simulation terminated NORMALLY !"});
}

// Another run holding the output folder: this one refuses with a message and changes nothing.
TEST_F(WorkflowTest, ALockedOutputFolderRefusesTheRun) {
  LoadExample();
  const std::filesystem::path lockFile = Output() / std::string(LockFileName);
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

  Workflow.StartRun();
  ::close(fd);
  std::filesystem::remove(lockFile);

  ASSERT_EQ(View.Messages.size(), 1u);
  EXPECT_NE(View.Messages[0].find("another run is writing into the output folder"),
            std::string::npos)
      << View.Messages[0];
  EXPECT_EQ(Workflow.RunState(), TRunState::Ready);
  EXPECT_TRUE(NoFileMatches(Output(), "*.xls"));
}

// A plane whose rills deposition fills (plane 2 with a median grain of 150 um): by default the
// run ends with "Excess rill fill"; with the GENERAL SETUP setting the rill stays filled and
// the run ends normally.
TEST_F(WorkflowTest, GeneralSetupKeepsFilledRills) {
  std::ifstream in(PlanesCatchment);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::istringstream row(lines[4]);
  std::vector<std::string> cells{std::istream_iterator<std::string>(row), {}};
  cells[11] = "150";  // D50 of plane 2
  lines[4].clear();
  for (const std::string& cell : cells) lines[4] += cell + " ";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  WriteFile(Dir / "fills-a-rill.txt", text);
  LoadExample(Dir / "fills-a-rill.txt");

  Workflow.StartRun();
  EXPECT_EQ(Workflow.RunState(), TRunState::Ready);
  EXPECT_NE(View.Label("Memo1").find("Excess rill fill"), std::string::npos) << View.Label("Memo1");

  View.SetupScript = [](TRunSettings& settings) { settings.Model.KeepFilledRills = true; };
  Workflow.GeneralSetup();
  ASSERT_EQ(View.SetupTexts.size(), 1u);
  EXPECT_NE(View.SetupTexts[0].find("Time step: 0.25 minutes"), std::string::npos)
      << View.SetupTexts[0];
  Workflow.StartRun();
  EXPECT_EQ(Workflow.RunState(), TRunState::Completed);
}

TEST(RunState, EachStateEnablesItsButtons) {
  const struct {
    TRunState State;
    TButtonStates Buttons;  // Load, Run, Results, Report, Cancel, Setup, Exit
  } cases[] = {
      {TRunState::NoData, {true, false, false, false, false, true, true}},
      {TRunState::Ready, {true, true, false, false, false, true, true}},
      {TRunState::Running, {false, false, false, false, true, false, false}},
      {TRunState::Stopping, {false, false, false, false, false, false, false}},
      {TRunState::Completed, {true, true, true, true, false, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ButtonsFor(c.State), c.Buttons) << static_cast<int>(c.State);
  }
}

// Without data files, RUN SIMULATION removes the earlier run's outputs by the three masks and
// leaves a log of its header line only; other files, and no scratch folder, stay.
TEST_F(WorkflowTest, RunWithoutDataReplacesTheOutputsByAHeaderOnlyLog) {
  LoadExample();
  Workflow.StartRun();
  ASSERT_TRUE(Workflow.State.SimulationDone);
  Workflow.ResetWorkflow();
  WriteFile(Output() / "notes.txt", "the user's own");
  WriteFile(Output() / "output.gnuplot", "plot");
  WriteFile(Output() / "kept.csv", "kept");
  TFolderTree expected;
  for (const auto& [name, content] : FolderTree(Output())) {
    if (name.ends_with(".zip") || name == "kept.csv" || name == "notes.txt") {
      expected[name] = content;
    }
  }
  ASSERT_EQ(expected.size(), 3u);  // the normal run's archive and the user's two files
  expected["logfile.txt"] = std::string(LogHeaderLine) + "\r\n";
  View.Messages.clear();

  Workflow.StartRun();

  EXPECT_EQ(View.Messages,
            std::vector<std::string>{
                " The simulation can't proceed ......\r\nYou have to load datafiles before !!"});
  EXPECT_EQ(FolderTree(Output()), expected);
  EXPECT_EQ(View.Label("Label8"), "SIMULATION: not performed !");
  EXPECT_FALSE(View.Enabled("BitBtn3"));
}

// Another run's transaction in progress on the output folder: RUN SIMULATION without data
// changes nothing there, shows the runs' own lock message, then what it shows unlocked.
TEST_F(WorkflowTest, RunWithoutDataLeavesALockedFolderAsItIs) {
  WriteFile(Output() / "element-1-hydsed.xls", "the earlier run");
  WriteFile(Output() / "logfile.txt", "the earlier log");
  const TOutputTransaction other(Output());
  WriteFile(other.ScratchDirectory() / "logfile.txt", "the other run's log");
  const TFolderTree before = FolderTree(Output());

  Workflow.StartRun();

  EXPECT_EQ(FolderTree(Output()), before);
  EXPECT_EQ(View.Messages,
            (std::vector<std::string>{
                "ORVANTE 2010: the simulation could not run\r\n" + LockMessage(Output()),
                " The simulation can't proceed ......\r\nYou have to load datafiles before !!"}));
  EXPECT_EQ(View.Label("Label8"), "SIMULATION: not performed !");
}

// Fills the small disk mounted at dir with the file dir/filler, leaving room bytes free.
void FillDisk(const std::filesystem::path& dir, off_t room) {
  const int filler = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  off_t size = 0;
  for (ssize_t written; (written = ::write(filler, block.data(), block.size())) > 0;) {
    size += written;
  }
  EXPECT_EQ(::ftruncate(filler, size - room), 0);
  ::close(filler);
}

// A full disk while the header-only log is written: the earlier outputs stay as they were, no
// half-written log stands in the folder, and the failure is shown.
TEST_F(WorkflowTest, RunWithoutDataOnAFullDiskKeepsTheEarlierOutputs) {
  const std::filesystem::path disk = Output();
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  const std::unique_ptr<const char, int (*)(const char*)> unmount(disk.c_str(), ::umount);
  WriteFile(Output() / "element-1-hydsed.xls", "the earlier run");
  WriteFile(Output() / "logfile.txt", "the earlier log");
  FillDisk(Output(), 0);
  const TFolderTree before = FolderTree(Output());

  Workflow.StartRun();

  EXPECT_EQ(FolderTree(Output()), before);
  ASSERT_EQ(View.Messages.size(), 2u);
  EXPECT_TRUE(
      View.Messages[0].starts_with("ORVANTE 2010: the simulation could not run\r\n"
                                   "Cannot write log file "))
      << View.Messages[0];
  EXPECT_TRUE(View.Messages[0].ends_with(std::string(": ") + std::strerror(ENOSPC)))
      << View.Messages[0];
  EXPECT_EQ(View.Messages[1],
            " The simulation can't proceed ......\r\nYou have to load datafiles before !!");
}

// A run whose files do not all fit on the disk (its log does, its hydrograph files do not)
// commits nothing: the earlier outputs stay byte for byte, and the window says why and that
// they were kept.
TEST_F(WorkflowTest, ARunWhoseFilesDoNotFitKeepsTheEarlierOutputs) {
  LoadExample();
  const std::filesystem::path disk = Output();
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  const std::unique_ptr<const char, int (*)(const char*)> unmount(disk.c_str(), ::umount);
  WriteFile(Output() / "element-1-hydsed.xls", "the earlier run");
  WriteFile(Output() / "logfile.txt", "the earlier log");
  // Room for the log's first lines, not for a hydrograph file of some 50 kB.
  FillDisk(Output(), 4 * 4096);
  const TFolderTree before = FolderTree(Output());

  Workflow.StartRun();

  EXPECT_EQ(FolderTree(Output()), before);
  ASSERT_EQ(View.Messages.size(), 1u);
  EXPECT_TRUE(View.Messages[0].starts_with("ORVANTE 2010: the simulation could not run\r\n"))
      << View.Messages[0];
  EXPECT_TRUE(View.Messages[0].ends_with("; the earlier outputs are as they were"))
      << View.Messages[0];
  EXPECT_NE(View.Messages[0].find(std::strerror(ENOSPC)), std::string::npos) << View.Messages[0];
  EXPECT_FALSE(Workflow.State.SimulationDone);
  EXPECT_EQ(Workflow.RunState(), TRunState::Ready);
}

// The clean-up takes away what belongs to a run (IsRunOutputName: its own files and the graph
// drawn from it) and nothing else: the user's files stay, whatever their extension.
TEST_F(WorkflowTest, CleanOutputDeletesTheRunOutputsOnly) {
  const std::vector<std::string> outputs = {
      "logfile.txt",         "element-1-hydsed.xls", "Orvante2010_static_output_table.csv",
      "summary.json",        "hydrographs.csv",      "output.gnuplot",
      "orvante2008image.png"};
  const std::vector<std::string> others = {"notes.txt", "LOGFILE.TXT", "simulationX.zip",
                                           "book.xlsx", "element-x-hydsed.xls"};
  for (const std::string& name : outputs) WriteFile(Output() / name, "x");
  for (const std::string& name : others) WriteFile(Output() / name, "x");

  Workflow.CleanOutput();

  for (const std::string& name : outputs) EXPECT_FALSE(std::filesystem::exists(Output() / name));
  for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(Output() / name));
}

// The window's other changes of the output folder after a normal run (clean-up, archive,
// reports), each while another run's transaction holds the folder: nothing changes, no
// report writer is called, and the message names the action and gives the runs' lock message.
TEST_F(WorkflowTest, ActionsOnALockedFolderChangeNothing) {
  LoadExample();
  Workflow.StartRun();
  ASSERT_TRUE(Workflow.State.SimulationDone);
  const TOutputTransaction other(Output());
  WriteFile(other.ScratchDirectory() / "logfile.txt", "the other run's log");
  const TFolderTree before = FolderTree(Output());
  const struct {
    const char* Name;
    std::function<void()> Action;
    std::string FirstLine;
  } cases[] = {
      {"clean-up", [&] { Workflow.CleanOutput(); },
       "ORVANTE 2010: the earlier outputs were not removed"},
      {"archive", [&] { Workflow.ArchiveOutputs(); },
       "ORVANTE 2010: no archive of the outputs was made"},
      {"reports",
       [&] {
         Workflow.GenerateReport([](const TRunResult&, const std::filesystem::path&,
                                    std::chrono::system_clock::time_point) {
           ADD_FAILURE() << "reports written into a folder another run holds";
         });
       },
       "ORVANTE 2010: the report could not be generated"},
  };
  for (const auto& c : cases) {
    View.Messages.clear();
    c.Action();
    EXPECT_EQ(FolderTree(Output()), before) << c.Name;
    EXPECT_EQ(View.Messages, std::vector<std::string>{c.FirstLine + "\r\n" + LockMessage(Output())})
        << c.Name;
  }
}

TEST_F(WorkflowTest, GraphsAndReportsNeedARun) {
  Workflow.ShowResults();
  Workflow.GenerateReport([](const TRunResult&, const std::filesystem::path&,
                             std::chrono::system_clock::time_point) { FAIL(); });
  Workflow.ShowHelp();

  ASSERT_EQ(View.Messages.size(), 3u);
  EXPECT_EQ(View.Messages[0], "Graphs can't be generated... run simulation before");
  EXPECT_EQ(View.Messages[1], "Report can't be generated... run simulation before");
  // HELP: five steps and where the manual is.
  const std::string& help = View.Messages[2];
  for (const std::string& part :
       {std::string("1. LOAD DATA FILES"), std::string("5. GENERATE REPORT"),
        (StartDir / "docs" / "desktop.md").string(), (StartDir / "output").string()}) {
    EXPECT_NE(help.find(part), std::string::npos) << part << " not in\n" << help;
  }
}

TEST_F(WorkflowTest, AfterARunTheGraphWindowDrawsTheTickedElementAndReportsAreWritten) {
  LoadExample();
  Workflow.StartRun();
  View.Messages.clear();
  View.GraphScript = [](TGraphWindow& window) {
    // The planes are numbered 1, 2, 3, 5 and 6: the items carry the numbers.
    const std::vector<std::string> items = {"element1 Plane", "element2 Plane", "element3 Plane",
                                            "element5 Plane", "element6 Plane"};
    EXPECT_EQ(window.Items, items);
    EXPECT_EQ(window.Checked, (std::vector<bool>{false, false, false, false, true}));
    window.CheckListBox1ItemClick(1);
    EXPECT_EQ(window.Checked, (std::vector<bool>{false, true, false, false, false}));
    window.RadioGroup1 = 2;  // PNG image
    window.CreateGraphClicked();
  };

  Workflow.ShowResults();

  EXPECT_EQ(View.Messages, std::vector<std::string>{"binary image file\"orvante2008image.png\"\r\n"
                                                    "generated in ..\\OUTPUT directory"});
  EXPECT_NE(ReadFile(Output() / "output.gnuplot").find("element-2-hydsed.xls"), std::string::npos);
  EXPECT_EQ(ReadFile(Output() / "orvante2008image.png").substr(0, 4), "\x89PNG");

  View.Messages.clear();
  std::filesystem::path reportDir;
  std::chrono::system_clock::time_point reportTime;
  Workflow.GenerateReport([&](const TRunResult& run, const std::filesystem::path& dir,
                              std::chrono::system_clock::time_point now) {
    EXPECT_EQ(&run, Workflow.State.LastRun.get());
    reportDir = dir;
    reportTime = now;
  });
  EXPECT_EQ(reportDir, Output());
  EXPECT_EQ(reportTime, FixedNow());
  EXPECT_EQ(View.Messages,
            std::vector<std::string>{
                "Report of the simulation generated... \r\nTEXT REPORT  file: "
                "Orvante2010_static_output.txt\r\nTABLE REPORT file: "
                "Orvante2010_static_output_table.xls\r\nThe Files have been saved in   "
                "..\\OUTPUT  directory"});
}

TEST_F(WorkflowTest, ExitFreesTheDataAndClosesTheWindow) {
  LoadExample();
  Workflow.StartRun();

  Workflow.ExitProgram();

  EXPECT_TRUE(View.Closed);
  EXPECT_FALSE(Workflow.State.LastRun);
  EXPECT_FALSE(Workflow.State.Catchment);
  EXPECT_FALSE(Workflow.State.Event);
}

TEST_F(WorkflowTest, ProgressShowsTheElementAndBitStrings) {
  Workflow.ShowProgress(40, 1);

  EXPECT_EQ(View.Label("Label5"), "ORVANTE2010 running ...");
  EXPECT_EQ(View.Label("Label15"), "2");
  EXPECT_EQ(View.ProgressValues, std::vector<int>{40});
  for (const char* label : {"Label2", "Label3", "Label4"}) {
    const std::string bits = View.Label(label);
    EXPECT_GE(bits.size(), 1u);
    EXPECT_LE(bits.size(), 14u);
    EXPECT_EQ(bits.find_first_not_of("01"), std::string::npos) << bits;
  }
}

TEST(ArchiveStamp, ShortDateAndLongTimeWithSeparatorsReplaced) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(ArchiveStamp(FixedNow()), "12-15-26_03-19-04");
}

}  // namespace
}  // namespace orvante
