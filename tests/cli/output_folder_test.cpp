// Output folders never mix runs: a run into a used folder leaves either its own complete
// outputs (the earlier run's files of the kinds a run writes are gone) or the earlier ones
// untouched, whether it ends normally, with an ANOMALY, by SIGTERM or on a full disk; a
// second run into a locked folder refuses; an unusable output folder has its own status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "cli/cli_catchments.h"
#include "services/output_transaction.h"
#include "support/cli_runner.h"
#include "support/commit_faults.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::CircularCatchment;
using testing::Example;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;

// Every file of a folder with its content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

testing::TRunResult RunInto(const std::string& catchment, const fs::path& output,
                            const std::string& extra = "") {
  std::vector<std::string> arguments{"run", catchment, Example("rainfall.txt"), "-o",
                                     output.string()};
  if (!extra.empty()) arguments.push_back(extra);
  return RunCli(arguments);
}

TEST(OutputFolder, ALaterRunLeavesOnlyItsOwnOutputs) {
  struct Case {
    const char* what;
    std::string catchment;
    const char* extra;
    int status;
  };
  TempDir dir;
  const Case cases[] = {
      {"a smaller catchment", Example("planes-only/catchment.txt"), "", 0},
      {"an ANOMALY", CircularCatchment(dir), "--no-check", 1},
  };
  for (const Case& c : cases) {
    const fs::path used = dir / "used";
    const fs::path fresh = dir / "fresh";
    fs::remove_all(used);
    fs::remove_all(fresh);
    ASSERT_EQ(RunInto(Example("catchment.txt"), used).Status, 0);
    std::ofstream(used / "notes.txt") << "the user's own file";
    EXPECT_EQ(RunInto(c.catchment, used, c.extra).Status, c.status) << c.what;
    EXPECT_EQ(RunInto(c.catchment, fresh, c.extra).Status, c.status) << c.what;

    auto expected = Snapshot(fresh);
    expected["notes.txt"] = "the user's own file";  // not a kind a run writes: kept
    const auto got = Snapshot(used);
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    for (const auto& [name, content] : expected) {
      if (name == "summary.json") continue;  // names the output folder
      EXPECT_EQ(got.at(name), content) << c.what << ": " << name;
    }
  }
}

// Runs the heavy benchmark catchment into output in a child process and sends SIGTERM once its
// scratch folder exists; returns the exit status.
int TerminatedRun(const fs::path& output, const fs::path& errors) {
  const std::string cases = std::string(ORVANTE_SOURCE_DIR) + "/tests/cases/bench-heavy/";
  const pid_t child = ::fork();
  if (child == 0) {
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execl(ORVANTE_CLI, ORVANTE_CLI, "run", (cases + "catchment.txt").c_str(),
            (cases + "rainfall.txt").c_str(), "-o", output.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto running = [&output] {
    for (const fs::directory_entry& entry : fs::directory_iterator(output)) {
      if (entry.path().filename().string().rfind(".orvante-run-", 0) == 0 &&
          fs::exists(entry.path() / "element-1-hydsed.xls")) {
        return true;
      }
    }
    return false;
  };
  for (int i = 0; i < 2000 && !running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OutputFolder, SigtermStopsTheRunAndLeavesTheEarlierOutputs) {
  TempDir dir;
  const fs::path output = dir / "out";
  ASSERT_EQ(RunInto(Example("catchment.txt"), output).Status, 0);
  const auto before = Snapshot(output);
  EXPECT_EQ(TerminatedRun(output, dir / "err.txt"), 143);
  EXPECT_NE(ReadFile(dir / "err.txt").find("stopped by SIGTERM; the earlier outputs in"),
            std::string::npos)
      << ReadFile(dir / "err.txt");
  EXPECT_EQ(Snapshot(output), before);  // no scratch folder left either
}

TEST(OutputFolder, AFullDiskLeavesTheEarlierOutputsWithItsOwnStatus) {
  TempDir dir;
  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  // 900 kB hold one run of the example (about 580 kB) but not a second one beside it.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=900k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  const fs::path output = disk / "out";
  ASSERT_EQ(RunInto(Example("catchment.txt"), output).Status, 0);
  const auto before = Snapshot(output);
  const auto full = RunInto(Example("catchment.txt"), output);
  EXPECT_EQ(full.Status, 3);
  EXPECT_NE(full.Err.find("No space left on device"), std::string::npos) << full.Err;
  EXPECT_NE(full.Err.find("the earlier outputs are as they were"), std::string::npos);
  EXPECT_EQ(Snapshot(output), before);
  ::umount(disk.c_str());
}

TEST(OutputFolder, ALockedOrUnusableFolderIsRefusedWithStatus3) {
  TempDir dir;
  const fs::path output = dir / "out";
  fs::create_directories(output);
  // Another program's lock: the lock file, held.
  const fs::path lockFile = output / std::string(LockFileName);
  const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const auto locked = RunInto(Example("catchment.txt"), output);
  ::close(lock);
  fs::remove(lockFile);
  EXPECT_EQ(locked.Status, 3);
  EXPECT_NE(locked.Err.find("another run is writing into the output folder " + output.string()),
            std::string::npos)
      << locked.Err;
  EXPECT_TRUE(Snapshot(output).empty());

  std::ofstream(dir / "a-file") << "x";
  const auto notAFolder = RunInto(Example("catchment.txt"), dir / "a-file");
  EXPECT_EQ(notAFolder.Status, 3);
  EXPECT_NE(notAFolder.Err.find("cannot create the output folder " + (dir / "a-file").string()),
            std::string::npos)
      << notAFolder.Err;
}

// `orvante run` killed (SIGKILL) at each step of its commit over an earlier run of other
// elements: once the folder's next user has come, it holds exactly the earlier run's files or
// exactly the new run's (no hydrograph file of the one beside the log of the other), and the
// user's own file.
TEST(OutputFolder, ARunKilledAtAnyStepOfItsCommitLeavesOneWholeRun) {
  TempDir dir;
  const auto runInto = [](const std::string& catchment, const fs::path& output) {
    return std::vector<std::string>{"orvante", "run",           catchment, Example("rainfall.txt"),
                                    "-o",      output.string(), "--quiet"};
  };
  const auto snapshot = [](const fs::path& folder) {
    auto files = testing::FolderSnapshot(folder);
    files.erase("summary.json");  // names the output folder, which differs between the copies
    return files;
  };
  ASSERT_EQ(RunInto(Example("catchment.txt"), dir / "earlier").Status, 0);
  std::ofstream(dir / "earlier" / "notes.txt") << "the user's";
  const auto earlier = snapshot(dir / "earlier");
  fs::copy(dir / "earlier", dir / "later", fs::copy_options::recursive);
  ASSERT_EQ(RunInto(Example("planes-only/catchment.txt"), dir / "later").Status, 0);
  const auto later = snapshot(dir / "later");
  ASSERT_TRUE(earlier.count("element-7-hydsed.xls") && !later.count("element-7-hydsed.xls"));

  std::set<std::string> seen;
  int step = 1;
  for (;; ++step) {
    const fs::path out = dir / ("k" + std::to_string(step));
    fs::copy(dir / "earlier", out, fs::copy_options::recursive);
    std::vector<std::string> arguments = runInto(Example("planes-only/catchment.txt"), out);
    const int outcome = testing::RunKilledAtCommitStep(step, [&] {
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(ORVANTE_CLI, argv.data());
    });
    if (outcome != testing::KilledAtTheStep) {
      EXPECT_EQ(outcome, 0);
      EXPECT_EQ(snapshot(out), later);
      break;
    }
    { const TOutputTransaction next(out, NoEarlierOutputs); }
    const auto after = snapshot(out);
    EXPECT_TRUE(after == earlier || after == later) << "killed at step " << step;
    seen.insert(after == earlier ? "earlier" : "later");
    fs::remove_all(out);
  }
  EXPECT_GE(step, 10);  // the journal, 2 hydrograph files taken away, 11 files moved in
  EXPECT_EQ(seen, (std::set<std::string>{"earlier", "later"}));
}

}  // namespace
}  // namespace orvante
