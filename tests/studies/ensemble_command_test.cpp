// orvante ensemble as a user runs it: the same outputs, byte for byte, whatever the threads
// and the MPI processes; runs that fail are counted, not fatal; a signal keeps the completed
// runs and --resume finishes them into the outputs of an uninterrupted ensemble, and no run
// writes into the folder meanwhile; unusable settings are refused with exit status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "ensemble_fixture.h"
#include "services/output_transaction.h"
#include "studies/ensemble_journal.h"
#include "support/cli_runner.h"
#include "support/commit_faults.h"
#include "support/sim_fixture.h"

extern char** environ;

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunCli;

constexpr const char* Outputs[] = {"runs.csv", "bands.csv", "sensitivity.csv", "ensemble.json",
                                   "bands.png"};

// The arguments of an ensemble of the small catchment with the design in dir.
std::vector<std::string> EnsembleArguments(const fs::path& design, const fs::path& out,
                                           const std::string& runs, const std::string& seed) {
  return {"ensemble",
          testing::SmallCatchmentPath(),
          testing::SmallRainfallPath(),
          "--design",
          design.string(),
          "--runs",
          runs,
          "--seed",
          seed,
          "-o",
          out.string()};
}

fs::path WriteDesign(const testing::TempDir& dir, const char* text) {
  const fs::path path = dir / "design.json";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void ExpectSameOutputs(const fs::path& a, const fs::path& b) {
  for (const char* name : Outputs) {
    ASSERT_EQ(fs::exists(a / name), fs::exists(b / name)) << name;
    if (fs::exists(a / name)) {
      EXPECT_EQ(ReadFile(a / name), ReadFile(b / name)) << name;
    }
  }
}

// Lines of a text file.
std::size_t LineCount(const fs::path& path) {
  const std::string text = ReadFile(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(EnsembleCommand, SameOutputsWhateverTheThreadsAndProcesses) {
  testing::TempDir dir;
  const fs::path design = WriteDesign(dir, testing::PartlyFailingDesign());
  fs::create_directories(dir / "k1");
  std::ofstream(dir / "k1" / "logfile.txt") << "a run's log";
  auto arguments = EnsembleArguments(design, dir / "k1", "10", "5");
  arguments.insert(arguments.end(), {"--threads", "1"});
  const auto single = RunCli(arguments);
  ASSERT_EQ(single.Status, 0) << single.Err;
  // The outputs were committed beside a run's, which stay; no scratch folder is left.
  EXPECT_EQ(ReadFile(dir / "k1" / "logfile.txt"), "a run's log");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "k1")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".orvante-run-")) << entry.path();
  }
  EXPECT_NE(single.Out.find("with ANOMALY"), std::string::npos) << single.Out;
  // Some runs of this design fail: they are rows of runs.csv and counted in the summary.
  EXPECT_NE(ReadFile(dir / "k1" / "runs.csv").find(",ANOMALY,"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "k1" / "ensemble.json").find("\"anomaly_runs\""), std::string::npos);
  EXPECT_EQ(LineCount(dir / "k1" / "runs.csv"), 11u);
  EXPECT_FALSE(fs::exists(dir / "k1" / JournalFileName));

  arguments = EnsembleArguments(design, dir / "k2", "10", "5");
  arguments.insert(arguments.end(), {"--threads", "2", "--keep-runs"});
  const auto threaded = RunCli(arguments);
  ASSERT_EQ(threaded.Status, 0) << threaded.Err;
  ExpectSameOutputs(dir / "k1", dir / "k2");
  EXPECT_TRUE(fs::exists(dir / "k2" / "runs" / "run-07" / "logfile.txt"));

#ifdef ORVANTE_MPIEXEC
  // Two MPI processes of one thread each. Open MPI keeps memory of its own until the process
  // ends, which LeakSanitizer would report in a sanitizer build: leak detection is off for the
  // MPI processes only (the ensemble code is leak-checked by the runs above).
  std::string command =
      std::string("'") + ORVANTE_MPIEXEC +
      "' -np 2 --oversubscribe --allow-run-as-root -x ASAN_OPTIONS=detect_leaks=0 '" + ORVANTE_CLI +
      "'";
  for (const std::string& argument : EnsembleArguments(design, dir / "p2", "10", "5")) {
    command += " '" + argument + "'";
  }
  command += " --threads 1 > '" + (dir / "mpi.out").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "mpi.out");
  ExpectSameOutputs(dir / "k1", dir / "p2");
#endif
}

// Under an MPI launcher a program without its MPI plug-in refuses the ensemble (every process
// would run all members into one folder) and names where it looked for the plug-in.
TEST(EnsembleCommand, AnMpiJobWithoutThePluginIsRefused) {
  testing::TempDir dir;
  const fs::path design = WriteDesign(dir, testing::ConductivityErodibilityDesign());
  fs::create_directories(dir / "bin");
  const fs::path program = dir / "bin" / "orvante";
  fs::copy_file(ORVANTE_CLI, program);
  std::string command = "OMPI_COMM_WORLD_SIZE=1 '" + program.string() + "'";
  for (const std::string& argument : EnsembleArguments(design, dir / "out", "2", "5")) {
    command += " '" + argument + "'";
  }
  command += " > '" + (dir / "job.out").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string said = ReadFile(dir / "job.out");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << said;
  EXPECT_NE(said.find("need the plug-in orvante-mpi.so, which is not installed (searched " +
                      (dir / "bin" / "orvante-mpi.so").string()),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(dir / "out" / "ensemble.json"));
}

TEST(EnsembleCommand, ResumeFinishesAnInterruptedEnsembleAsIfNeverInterrupted) {
  testing::TempDir dir;
  const fs::path design = WriteDesign(dir, testing::ConductivityErodibilityDesign());
  ASSERT_EQ(RunCli(EnsembleArguments(design, dir / "whole", "8", "9")).Status, 0);

  // An ensemble interrupted after runs 1, 6 and 8, the last record cut short by the stop.
  const testing::TSmallEnsemble ensemble(testing::ConductivityErodibilityDesign(), 8, 9);
  fs::create_directories(dir / "resumed");
  {
    TJournalWriter journal(
        dir / "resumed" / JournalFileName,
        JournalIdentity(9, 8, ensemble.Design.Canonical,
                        FileFingerprint(testing::SmallCatchmentPath()),
                        FileFingerprint(testing::SmallRainfallPath()), TModelOptions{}));
    for (std::size_t index : {5, 0, 7}) journal.Append(*RunMember(ensemble.Setup, index));
    journal.Close();
  }
  std::ofstream(dir / "resumed" / JournalFileName, std::ios::app) << "3\tNORMALLY\t1.2";

  // Without --resume the interrupted ensemble is kept and refused.
  const auto refused = RunCli(EnsembleArguments(design, dir / "resumed", "8", "9"));
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find("--resume"), std::string::npos) << refused.Err;
  // With another seed it is refused too.
  auto other = EnsembleArguments(design, dir / "resumed", "8", "10");
  other.push_back("--resume");
  const auto otherSeed = RunCli(other);
  EXPECT_EQ(otherSeed.Status, 2);
  EXPECT_NE(otherSeed.Err.find("other settings"), std::string::npos) << otherSeed.Err;

  auto arguments = EnsembleArguments(design, dir / "resumed", "8", "9");
  arguments.push_back("--resume");
  const auto resumed = RunCli(arguments);
  ASSERT_EQ(resumed.Status, 0) << resumed.Err;
  ExpectSameOutputs(dir / "whole", dir / "resumed");
  EXPECT_FALSE(fs::exists(dir / "resumed" / JournalFileName));
}

TEST(EnsembleCommand, SignalKeepsTheCompletedRunsForResume) {
  testing::TempDir dir;
  const fs::path design = WriteDesign(dir, testing::ConductivityErodibilityDesign());
  // The bundled example (slower runs) with many runs on one thread: far from done when
  // the signal comes.
  std::vector<std::string> arguments = {"orvante",
                                        "ensemble",
                                        testing::Example("catchment.txt"),
                                        testing::Example("rainfall.txt"),
                                        "--design",
                                        design.string(),
                                        "--runs",
                                        "500",
                                        "-o",
                                        (dir / "out").string(),
                                        "--threads",
                                        "1"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ORVANTE_CLI, &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);
  const fs::path journal = dir / "out" / JournalFileName;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((!fs::exists(journal) || LineCount(journal) < 3) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The ensemble holds its folder for its whole life: a run into it is refused meanwhile.
  const auto run = RunCli({"run", testing::Example("catchment.txt"),
                           testing::Example("rainfall.txt"), "-o", (dir / "out").string()});
  EXPECT_EQ(run.Status, 3) << run.Err;
  EXPECT_FALSE(fs::exists(dir / "out" / "logfile.txt"));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  // runs.csv lists the runs of the journal (header lines aside); no bands yet.
  const std::size_t recorded = LineCount(journal) - 1;
  EXPECT_GE(recorded, 2u);
  EXPECT_EQ(LineCount(dir / "out" / "runs.csv") - 1, recorded);
  EXPECT_NE(ReadFile(dir / "out" / "ensemble.json").find("\"complete\": false"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out" / "bands.csv"));
}

// The standard error of `orvante [-q] ensemble ...` run on a pseudo-terminal.
std::string EnsembleOnATerminal(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{ORVANTE_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execv(ORVANTE_CLI, argv.data());
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  return seen;
}

// On a terminal the ensemble redraws a bar in place; written to a file it gives a plain line
// at every tenth of the runs; --quiet silences both.
TEST(EnsembleCommand, ShowsItsProgressAsABarOnATerminalAndAsLinesElsewhere) {
  testing::TempDir dir;
  const fs::path design = WriteDesign(dir, testing::ConductivityErodibilityDesign());
  const std::string bar =
      EnsembleOnATerminal(EnsembleArguments(design, dir / "terminal", "10", "5"));
  EXPECT_NE(bar.find("\rorvante ensemble [" + std::string(30, '#') + "] 10/10 runs"),
            std::string::npos)
      << bar;
  EXPECT_NE(bar.find("\rorvante ensemble [###---------------------------]  1/10 runs"),
            std::string::npos)
      << bar;

  const auto plain = RunCli(EnsembleArguments(design, dir / "plain", "20", "5"));
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_NE(plain.Err.find("orvante ensemble: 2 of 20 runs done\n"), std::string::npos)
      << plain.Err;
  EXPECT_NE(plain.Err.find("orvante ensemble: 20 of 20 runs done\n"), std::string::npos)
      << plain.Err;
  EXPECT_EQ(plain.Err.find("\r"), std::string::npos);

  std::vector<std::string> quiet = EnsembleArguments(design, dir / "quiet", "10", "5");
  quiet.insert(quiet.begin(), "--quiet");
  EXPECT_EQ(EnsembleOnATerminal(quiet).find("orvante ensemble"), std::string::npos);
}

TEST(EnsembleCommand, UnusableSettingsAreRefused) {
  testing::TempDir dir;
  const fs::path good = WriteDesign(dir, testing::ConductivityErodibilityDesign());
  struct TCase {
    std::vector<std::string> Arguments;
    const char* Message;
  };
  std::ofstream(dir / "bad.json") << R"({"parameters": [{"column": "Nope"}]})";
  std::ofstream(dir / "far.json") << R"({"parameters": [{"column": "Cohesion", "elements": [42],
      "distribution": "uniform", "min": 1, "max": 2}]})";
  const TCase cases[] = {
      {EnsembleArguments(dir / "missing.json", dir / "o", "3", "1"), "missing.json"},
      {EnsembleArguments(dir / "bad.json", dir / "o", "3", "1"), "Unknown parameter \"Nope\""},
      {EnsembleArguments(dir / "far.json", dir / "o", "3", "1"), "element 42"},
      {EnsembleArguments(good, dir / "o", "0", "1"), "--runs"},
  };
  for (const TCase& c : cases) {
    const auto result = RunCli(c.Arguments);
    EXPECT_EQ(result.Status, 2) << c.Message;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
  }
  EXPECT_FALSE(fs::exists(dir / "o" / "runs.csv"));
}

// Runs `orvante ensemble` with arguments in this (child) process, its output silenced.
[[noreturn]] void ExecEnsemble(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "orvante");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  ::execv(ORVANTE_CLI, argv.data());
  ::_exit(127);
}

// The ensemble's outputs in a folder: its snapshot without the journal and the pending
// members' folders (which stay with an ensemble whose commit was cut short, for --resume).
std::map<std::string, std::string> EnsembleSnapshot(const fs::path& folder) {
  auto files = testing::FolderSnapshot(folder);
  std::erase_if(files, [](const auto& file) {
    return file.first == JournalFileName || file.first.starts_with(".ensemble-runs/");
  });
  return files;
}

// A new ensemble killed (SIGKILL) at each step of its commit over an earlier ensemble's files:
// once the folder's next user has come, it holds exactly the earlier ensemble or exactly the
// new one, never a mix; killed as it runs its members, the earlier ensemble's files are all
// there; and --resume then finishes the new one.
TEST(EnsembleCommand, AKillAtAnyStepOfTheCommitLeavesOneWholeEnsemble) {
  testing::TempDir dir;
  const fs::path design = WriteDesign(dir, testing::ConductivityErodibilityDesign());
  const auto arguments = [&](const fs::path& out, const char* seed) {
    auto list = EnsembleArguments(design, out, "4", seed);
    list.insert(list.end(), {"--threads", "1", "--keep-runs"});
    return list;
  };
  ASSERT_EQ(RunCli(arguments(dir / "earlier", "1")).Status, 0);
  const auto earlier = EnsembleSnapshot(dir / "earlier");
  fs::copy(dir / "earlier", dir / "later", fs::copy_options::recursive);
  ASSERT_EQ(RunCli(arguments(dir / "later", "2")).Status, 0);
  const auto later = EnsembleSnapshot(dir / "later");
  ASSERT_NE(earlier, later);
  ASSERT_TRUE(later.count("runs/run-4/logfile.txt")) << "the members' folders are compared too";

  std::set<std::string> seen;
  int step = 1;
  for (;; ++step) {
    const fs::path out = dir / ("k" + std::to_string(step));
    fs::copy(dir / "earlier", out, fs::copy_options::recursive);
    const int outcome =
        testing::RunKilledAtCommitStep(step, [&] { ExecEnsemble(arguments(out, "2")); });
    if (outcome != testing::KilledAtTheStep) {
      EXPECT_EQ(outcome, 0);
      EXPECT_EQ(EnsembleSnapshot(out), later);
      break;
    }
    { const TOutputTransaction next(out, NoEarlierOutputs); }
    const auto after = EnsembleSnapshot(out);
    EXPECT_TRUE(after == earlier || after == later) << "killed at step " << step;
    seen.insert(after == earlier ? "earlier" : "later");
    EXPECT_TRUE(fs::exists(out / JournalFileName)) << "killed at step " << step;
    if (after == earlier) {
      // The interrupted ensemble's journal holds every member: --resume commits them.
      auto resume = arguments(out, "2");
      resume.push_back("--resume");
      EXPECT_EQ(RunCli(resume).Status, 0) << "killed at step " << step;
      EXPECT_EQ(EnsembleSnapshot(out), later) << "resumed after a kill at step " << step;
    }
    fs::remove_all(out);
  }
  EXPECT_GE(step, 8);  // the journal's write and rename, 7 names moved in, the clean-up
  EXPECT_EQ(seen, (std::set<std::string>{"earlier", "later"}));
}

// A full disk as the ensemble starts (its journal cannot even get its first line), and a
// dangling link planted as the journal: exit status 3 or a normal start, the earlier
// ensemble's files as they were, no journal left that blocks the folder, the link's target
// never created.
TEST(EnsembleCommand, AFullDiskOrAPlantedJournalLinkLeavesTheFolderUsable) {
  testing::TempDir dir;
  const fs::path design = WriteDesign(dir, testing::ConductivityErodibilityDesign());
  const fs::path out = dir / "out";
  ASSERT_EQ(RunCli(EnsembleArguments(design, out, "3", "1")).Status, 0);
  const auto earlier = EnsembleSnapshot(out);

  fs::create_symlink(dir / "elsewhere" / "target", out / JournalFileName);
  fs::create_directories(dir / "elsewhere");
  const auto linked = RunCli(EnsembleArguments(design, out, "3", "2"));
  EXPECT_EQ(linked.Status, 0) << linked.Err;
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "target"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / JournalFileName)));

  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  // 1 MB hold an ensemble's files (the image is the largest); the filler then takes the rest.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  const fs::path full = disk / "out";
  const auto first = RunCli(EnsembleArguments(design, full, "3", "1"));
  ASSERT_EQ(first.Status, 0) << first.Err;
  const auto before = EnsembleSnapshot(full);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const auto refused = RunCli(EnsembleArguments(design, full, "3", "2"));
  EXPECT_EQ(refused.Status, 3) << refused.Err;
  EXPECT_NE(refused.Err.find("No space left on device"), std::string::npos) << refused.Err;
  EXPECT_EQ(EnsembleSnapshot(full), before);
  EXPECT_FALSE(fs::exists(full / JournalFileName));
  fs::remove(disk / "filler");
  for (const bool resume : {false, true}) {
    auto again = EnsembleArguments(design, full, "3", "2");
    if (resume) again.push_back("--resume");
    EXPECT_EQ(RunCli(again).Status, 0) << (resume ? "with --resume" : "afresh");
  }
  ::umount(disk.c_str());
}

}  // namespace
}  // namespace orvante
