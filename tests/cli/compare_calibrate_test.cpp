// orvante compare and orvante calibrate as a user runs them: the printed and written fit of
// a hand-made hydrograph file, the message for a faulty observed file, a calibration whose
// catchment file differs from the input only in the calibrated value, calibrations stopped by
// a signal, and the output folders of these commands and of ensemble and plot: refused while a
// run holds them, their files committed as one set beside a run's outputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "sim/output_transaction.h"
#include "support/cli_runner.h"
#include "support/sim_fixture.h"

extern char** environ;

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;

// A finished run of one element whose discharge at 1..4 min is 1.5, 2, 2.5 and 5 l/s.
void WriteRun(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "logfile.txt") << " Number of timesteps: 8\r\nPLANE NO. 1 DIAGNOSTIC "
                                        "INFORMATION\r\n";
  std::ofstream(dir / "element-1-hydsed.xls")
      << "#\tHydrograph for element: 1\r\n#\tContributing area: 100 m^2   0.01 ha\r\n"
         "0.00\t0\t0\t0\t0.00000000\t0\t0\r\n"
         "1.00\t0\t0\t0\t0.09000000\t0\t0\r\n"
         "2.00\t0\t0\t0\t0.12000000\t0\t0\r\n"
         "3.00\t0\t0\t0\t0.15000000\t0\t0\r\n"
         "4.00\t0\t0\t0\t0.30000000\t0\t0\r\n";
}

TEST(CompareCommand, PrintsAndWritesTheFitOfTheOutlet) {
  TempDir dir;
  WriteRun(dir / "run");
  std::ofstream(dir / "obs.csv") << "time_min,discharge_l_s\n1,1\n2,2\n3,3\n4,4\n";
  const auto result = RunCli({"compare", (dir / "run").string(), (dir / "obs.csv").string(), "-o",
                              (dir / "fit").string(), "--gnuplot", "/nonexistent/gnuplot"});
  // The image cannot be drawn without the plotter: status 1, the rest is written.
  EXPECT_EQ(result.Status, 1) << result.Err;
  EXPECT_NE(result.Err.find("/nonexistent/gnuplot"), std::string::npos) << result.Err;
  EXPECT_NE(result.Out.find("NSE            0.7\n"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("PBIAS          +10 %"), std::string::npos) << result.Out;
  const auto json = nlohmann::json::parse(ReadFile(dir / "fit" / "comparison-element-1.json"));
  // Hand-computed: o = 1 2 3 4, s = 1.5 2 2.5 5 (l/s).
  EXPECT_NEAR(json["series"][0]["nse"].get<double>(), 0.7, 1e-12);
  EXPECT_NEAR(json["series"][0]["kge"].get<double>(), 0.75676495713004, 1e-12);
  EXPECT_NEAR(json["series"][0]["pbias_percent"].get<double>(), 10.0, 1e-9);
  EXPECT_EQ(json["element"], 1);
  EXPECT_EQ(json["step_seconds"], 60.0);
  EXPECT_TRUE(json["soil_loss_kg"]["observed"].is_null());
}

// A run with the full-precision hydrographs.csv: the comparison takes the element's rows from
// it (here they equal the observations, which the two-decimal hydrograph file does not), and
// a table without the element's rows is refused with its name.
TEST(CompareCommand, ReadsTheRunsHydrographTableWhereTheRunWroteOne) {
  TempDir dir;
  WriteRun(dir / "run");
  const std::string header =
      "element,time [min],catchment time [min],rain [mm/h],infiltration [mm/h],runoff [mm/h],"
      "discharge [m^3/s],sediment concentration [m^3/m^3],sediment discharge [kg/min]\n";
  std::ofstream(dir / "run" / "hydrographs.csv")
      << header << "1,0,0,0,0,0,0,0,0\n1,1,1,0,0,0,0.001,0,0\n1,2,2,0,0,0,0.002,0,0\n"
      << "1,3,3,0,0,0,0.003,0,0\n1,4,4,0,0,0,0.004,0,0\n";
  std::ofstream(dir / "obs.csv") << "time_min,discharge_l_s\n1,1\n2,2\n3,3\n4,4\n";
  const auto result = RunCli({"compare", (dir / "run").string(), (dir / "obs.csv").string(), "-o",
                              (dir / "fit").string(), "--gnuplot", "/nonexistent/gnuplot"});
  EXPECT_EQ(result.Status, 1) << result.Err;  // no plotter; the fit is written
  const auto json = nlohmann::json::parse(ReadFile(dir / "fit" / "comparison-element-1.json"));
  EXPECT_NEAR(json["series"][0]["nse"].get<double>(), 1.0, 1e-12);
  EXPECT_EQ(json["simulated_file"], (dir / "run" / "hydrographs.csv").string());

  std::ofstream(dir / "run" / "hydrographs.csv") << header << "2,0,0,0,0,0,0,0,0\n";
  const auto refused = RunCli({"compare", (dir / "run").string(), (dir / "obs.csv").string(), "-o",
                               (dir / "fit2").string()});
  EXPECT_EQ(refused.Status, 2) << refused.Err;
  EXPECT_NE(refused.Err.find("hydrographs.csv: no row of element 1"), std::string::npos)
      << refused.Err;
}

TEST(CompareCommand, FaultyObservedFileIsNamedWithLineAndUnit) {
  TempDir dir;
  WriteRun(dir / "run");
  std::ofstream(dir / "obs.csv") << "time_min,discharge_l_x\n1,1\n";
  const auto result = RunCli({"compare", (dir / "run").string(), (dir / "obs.csv").string()});
  EXPECT_EQ(result.Status, 2);
  EXPECT_NE(result.Err.find("obs.csv:1: column 2 \"discharge_l_x\": unknown unit \"l_x\""),
            std::string::npos)
      << result.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "run" / "comparison-element-1.json"));
}

// A 5 m plane under 75 mm/h for 20 minutes, then 20 dry minutes: a run of a few milliseconds.
constexpr const char* PlaneCatchment =
    "Synthetic plane\r\n0 5 40 20 0.25 0 2 2 0 0\r\ntitles\r\n"
    "1 1 2 5 0 30 100 0 0.45 0.2 0.4 30 2.65 0.3 2.0 0.3 1 0 0 0 0 0 0 0 0.08 0.08 0.02 0.02 "
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1.0 0.05 0 0\r\n";

// The arguments of a calibration of the synthetic plane in dir into out (12 runs).
std::vector<std::string> CalibrateArguments(const TempDir& dir, const fs::path& out) {
  std::ofstream(dir / "plane.txt", std::ios::binary) << PlaneCatchment;
  std::ofstream(dir / "rain.txt") << "0 0\n20 25\n40 25\n";
  std::ofstream(dir / "obs.csv") << "total_runoff_m3\n0.2\n";
  return {"calibrate",
          (dir / "plane.txt").string(),
          (dir / "rain.txt").string(),
          (dir / "obs.csv").string(),
          "--param",
          "SatConductivity:1:60",
          "--objective",
          "volume",
          "--max-runs",
          "12",
          "-o",
          out.string()};
}

TEST(CalibrateCommand, WritesTheCatchmentWithOnlyTheCalibratedValueChanged) {
  TempDir dir;
  const std::string catchment = PlaneCatchment;
  const std::vector<std::string> run = CalibrateArguments(dir, dir / "out");

  // The same calibration with the input's own folder as output.
  auto refused = run;
  refused.back() = dir.path().string();
  const auto overwrite = RunCli(refused);
  EXPECT_EQ(overwrite.Status, 2);
  EXPECT_NE(overwrite.Err.find("would overwrite the input"), std::string::npos) << overwrite.Err;
  EXPECT_EQ(ReadFile(dir / "plane.txt"), catchment);

  const auto result = RunCli(run);
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_NE(result.Err.find("[12/12]"), std::string::npos) << result.Err;
  const auto report = nlohmann::json::parse(ReadFile(dir / "out" / "calibration.json"));
  const double value = report["parameters"][0]["value"].get<double>();
  EXPECT_LT(std::abs(report["fit"]["runoff_volume_m3"]["error_percent"].get<double>()), 5.0);
  EXPECT_EQ(report["runs"], 13);
  std::ostringstream text;
  text << " " << std::setprecision(6) << value << " 100 ";
  std::string expected = catchment;
  expected.replace(expected.find(" 30 100 "), 8, text.str());
  EXPECT_EQ(ReadFile(dir / "out" / "plane.txt"), expected);
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "calibration-runs.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "calibration.png"));
}

// The program run with the arguments, its standard output into out: the signal is sent once its
// standard error holds mark (the child's default action for it restored, in case this program
// was started with it ignored). Returns the exit status (-1 when killed) and standard error.
std::pair<int, std::string> RunCliUntil(std::vector<std::string> arguments,
                                        const std::filesystem::path& out, const std::string& mark,
                                        int signal) {
  arguments.insert(arguments.begin(), "orvante");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, pipeEnds[1], 2);
  posix_spawn_file_actions_addclose(&files, pipeEnds[0]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ORVANTE_CLI, &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  close(pipeEnds[1]);
  EXPECT_EQ(spawned, 0);
  std::string err;
  bool sent = false;
  char buffer[4096];
  for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    err.append(buffer, static_cast<std::size_t>(count));
    if (!sent && err.find(mark) != std::string::npos) sent = kill(pid, signal) == 0;
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(sent) << "no " << mark << " in\n" << err;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// Calibrations stopped by a signal once some runs are done. The runs of the plane end normally:
// the outputs of the best completed run are written, said to be stopped. Particle densities
// below 1 make every run end in an ANOMALY: nothing is written and the earlier outputs stay.
TEST(CalibrateCommand, ASignalStopsTheCalibrationWithTheBestCompletedRun) {
  TempDir dir;
  std::ofstream(dir / "plane.txt", std::ios::binary) << PlaneCatchment;
  std::ofstream(dir / "rain.txt") << "0 0\n20 25\n40 25\n";
  std::ofstream(dir / "obs.csv") << "total_runoff_m3\n0.2\n";
  const std::filesystem::path out = dir / "out";
  const std::vector<std::string> earlier = {"plane.txt", "calibration.json", "calibration-runs.csv",
                                            "calibration.png"};
  struct TCase {
    const char* Parameter;
    int Signal;
    const char* Name;
    bool Written;
  };
  for (const TCase c : {TCase{"SatConductivity:1:60", SIGINT, "SIGINT", true},
                        TCase{"SpecificGravity:0.2:0.9", SIGTERM, "SIGTERM", false}}) {
    SCOPED_TRACE(c.Parameter);
    std::filesystem::create_directories(out);
    for (const std::string& name : earlier) std::ofstream(out / name) << "earlier " << name;
    // Far more runs than are done before the signal comes.
    const auto [status, err] =
        RunCliUntil({"calibrate", (dir / "plane.txt").string(), (dir / "rain.txt").string(),
                     (dir / "obs.csv").string(), "--param", c.Parameter, "--objective", "volume",
                     "--max-runs", "100000", "--threads", "2", "-o", out.string()},
                    dir / "stdout", "[3/100000]", c.Signal);
    EXPECT_EQ(status, 128 + c.Signal) << err;
    const std::string stopped = std::string("stopped by ") + c.Name + " after ";
    const std::size_t at = err.find(stopped);
    ASSERT_NE(at, std::string::npos) << err;
    const int runs = std::stoi(err.substr(at + stopped.size()));
    EXPECT_GE(runs, 3);
    if (!c.Written) {
      EXPECT_NE(err.find("no run ended normally: nothing written"), std::string::npos) << err;
      for (const std::string& name : earlier) EXPECT_EQ(ReadFile(out / name), "earlier " + name);
      continue;
    }
    const auto report = nlohmann::json::parse(ReadFile(out / "calibration.json"));
    EXPECT_EQ(report["stopped"], c.Name);
    EXPECT_EQ(report["runs"], runs);
    // Every completed run is listed, none of them "final"; the report holds the best of them.
    std::istringstream csv(ReadFile(out / "calibration-runs.csv"));
    std::string line;
    std::getline(csv, line);
    int listed = 0;
    double best = 1e300;
    while (std::getline(csv, line)) {
      ++listed;
      EXPECT_EQ(line.find(",final,"), std::string::npos) << line;
      best = std::min(best, std::stod(line.substr(line.rfind(',') + 1)));
    }
    EXPECT_EQ(listed, runs);
    EXPECT_EQ(report["objective"]["value"].get<double>(), best);
    std::ostringstream value;
    value << " " << std::setprecision(6) << report["parameters"][0]["value"].get<double>()
          << " 100 ";
    EXPECT_NE(ReadFile(out / "plane.txt").find(value.str()), std::string::npos);
    EXPECT_NE(ReadFile(out / "calibration.png"), "earlier calibration.png");
    EXPECT_NE(ReadFile(dir / "stdout").find("Calibrated  SatConductivity="), std::string::npos);
    std::filesystem::remove_all(out);
  }
}

// Every file and folder under folder (scratch folders included) with its content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    entries[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? "(folder)" : ReadFile(entry.path());
  }
  return entries;
}

// While a run holds a folder (its transaction under way, a file in its scratch folder), every
// command that reads or writes the folder is refused at once with the run's lock message and
// exit status 3, and leaves it byte for byte as it was.
TEST(StudyOutputFolders, ACommandIntoAFolderARunHoldsIsRefusedAndChangesNothing) {
  TempDir dir;
  const fs::path held = dir / "held";
  WriteRun(held);
  std::ofstream(held / "calibration.json") << "an earlier calibration";
  std::ofstream(dir / "design.json")
      << R"({"parameters": [{"column": "SatConductivity", "multiplier": true,
             "distribution": "uniform", "min": 0.5, "max": 2}]})";
  struct TCase {
    const char* What;
    std::vector<std::string> Arguments;
  };
  const TCase cases[] = {
      {"calibrate", CalibrateArguments(dir, held)},
      {"compare into the run's folder", {"compare", held.string(), (dir / "obs.csv").string()}},
      {"compare of the held run into another folder",
       {"compare", held.string(), (dir / "obs.csv").string(), "-o", (dir / "other").string()}},
      {"ensemble",
       {"ensemble", (dir / "plane.txt").string(), (dir / "rain.txt").string(), "--design",
        (dir / "design.json").string(), "--runs", "2", "-o", held.string()}},
      {"plot", {"plot", held.string(), "1", "--png", (dir / "plot.png").string()}},
  };
  TOutputTransaction run(held);
  std::ofstream(run.ScratchDirectory() / "logfile.txt") << "the run under way";
  const auto before = Snapshot(held);
  for (const TCase& c : cases) {
    const auto result = RunCli(c.Arguments);
    EXPECT_EQ(result.Status, 3) << c.What << "\n" << result.Err;
    EXPECT_NE(result.Err.find("another run is writing into the output folder " + held.string()),
              std::string::npos)
        << c.What << "\n"
        << result.Err;
    EXPECT_EQ(Snapshot(held), before) << c.What;
  }
  EXPECT_FALSE(fs::exists(dir / "other"));
  EXPECT_FALSE(fs::exists(dir / "plot.png"));
}

// No scratch folder in folder.
bool NoScratchFolder(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(ScratchFolderPrefix)) return false;
  }
  return true;
}

// A calibration and a comparison into a folder with a run's outputs and their own earlier files:
// the run's files stay byte for byte, the command's earlier files are replaced as a set (the
// earlier image goes although no new one could be drawn), another element's comparison stays.
TEST(StudyOutputFolders, CalibrateAndCompareReplaceOnlyTheirOwnFilesBesideARun) {
  TempDir dir;
  const fs::path out = dir / "out";
  WriteRun(out);
  const std::map<std::string, std::string> earlier = {
      {"plane.txt", "an earlier calibrated catchment"},
      {"calibration.json", "{}"},
      {"calibration-runs.csv", "earlier"},
      {"calibration.png", "an earlier image"},
      {"calibration.gnuplot", "earlier"},
      {"comparison-element-1.json", "{}"},
      {"comparison-element-1.png", "an earlier image"},
      {"comparison-element-1.gnuplot", "earlier"},
      {"comparison-element-2.json", "another element's comparison"}};
  for (const auto& [name, text] : earlier) std::ofstream(out / name) << text;
  const auto run = Snapshot(out);

  auto calibrate = CalibrateArguments(dir, out);
  calibrate.insert(calibrate.end(), {"--gnuplot", "/nonexistent/gnuplot"});
  const auto calibrated = RunCli(calibrate);
  EXPECT_EQ(calibrated.Status, 1) << calibrated.Err;  // all but the image written
  const auto compared = RunCli(
      {"compare", out.string(), (dir / "obs.csv").string(), "--gnuplot", "/nonexistent/gnuplot"});
  EXPECT_EQ(compared.Status, 1) << compared.Err;

  const auto after = Snapshot(out);
  for (const char* name : {"logfile.txt", "element-1-hydsed.xls", "comparison-element-2.json"}) {
    EXPECT_EQ(after.at(name), run.at(name)) << name;
  }
  for (const char* name : {"calibration.png", "comparison-element-1.png"}) {
    EXPECT_FALSE(after.count(name)) << name;
  }
  for (const char* name :
       {"plane.txt", "calibration.json", "calibration-runs.csv", "calibration.gnuplot",
        "comparison-element-1.json", "comparison-element-1.gnuplot"}) {
    EXPECT_NE(after.at(name), earlier.at(name)) << name;
  }
  EXPECT_EQ(nlohmann::json::parse(after.at("calibration.json"))["runs"], 13);
  EXPECT_EQ(nlohmann::json::parse(after.at("comparison-element-1.json"))["element"], 1);
  EXPECT_EQ(after.size(), run.size() - 2);
  EXPECT_TRUE(NoScratchFolder(out));
}

// Calibrations that cannot commit leave the earlier outputs as they were and no scratch folder:
// a name the calibrated catchment needs taken by a folder, and a full disk (a small tmpfs, filled
// up; needs root).
TEST(StudyOutputFolders, ACalibrationThatCannotWriteLeavesTheEarlierOutputs) {
  TempDir dir;
  const fs::path out = dir / "out";
  fs::create_directories(out / "plane.txt");
  std::ofstream(out / "calibration.json") << "an earlier calibration";
  auto before = Snapshot(out);
  const auto taken = RunCli(CalibrateArguments(dir, out));
  EXPECT_EQ(taken.Status, 3) << taken.Err;
  EXPECT_NE(taken.Err.find("the name is taken by something that is not a file"), std::string::npos)
      << taken.Err;
  EXPECT_EQ(Snapshot(out), before);

  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  const fs::path full = disk / "out";
  fs::create_directories(full);
  std::ofstream(full / "calibration.json") << "an earlier calibration";
  {
    std::ofstream filler(full / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  before = Snapshot(full);
  const auto result = RunCli(CalibrateArguments(dir, full));
  const auto after = Snapshot(full);
  ::umount(disk.c_str());
  EXPECT_EQ(result.Status, 3) << result.Err;
  EXPECT_NE(result.Err.find("No space left on device"), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find("the earlier outputs in " + full.string() + " are as they were"),
            std::string::npos)
      << result.Err;
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace orvante
