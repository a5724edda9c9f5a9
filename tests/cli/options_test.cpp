// The program-wide options of orvante: --version, --quiet, --help with the exit statuses and
// the input format pointer, and a misspelt subcommand named in the message.
#include <gtest/gtest.h>

#include "base/version.h"
#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::Example;
using testing::RunCli;
using testing::TempDir;

TEST(CliOptions, VersionGivesTheVersionAndTheCommit) {
  const auto run = RunCli({"--version"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, std::string("orvante ") + ProgramVersion + "\ncommit " + ProgramCommit + "\n");
}

TEST(CliOptions, HelpListsTheExitStatusesAndWhereTheInputFormatsAre) {
  const auto run = RunCli({"--help"});
  EXPECT_EQ(run.Status, 0);
  for (const char* text : {"--version", "--quiet", "Exit status: 0 success; 1 a run",
                           "2 unusable arguments", "examples/README.md", "run"}) {
    EXPECT_NE(run.Out.find(text), std::string::npos) << text << "\n" << run.Out;
  }
}

TEST(CliOptions, UnknownSubcommandIsNamed) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"rnu"}, {"--quiet", "rnu", "a.txt"}}) {
    const auto run = RunCli(arguments);
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Err.starts_with("Unknown subcommand rnu; the subcommands are inspect, run, "))
        << run.Err;
    EXPECT_TRUE(run.Out.empty());
  }
  // Without any subcommand CLI11 says what is missing.
  EXPECT_EQ(RunCli({}).Status, 2);
}

TEST(CliOptions, QuietRunPrintsNothingAndWritesItsOutputs) {
  TempDir dir;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--quiet", "run"}, std::vector<std::string>{"run", "-q"}}) {
    std::vector<std::string> command = arguments;
    for (const std::string& argument :
         {Example("planes-only/catchment.txt"), Example("rainfall.txt"), std::string("-o"),
          (dir / "out").string()}) {
      command.push_back(argument);
    }
    const auto run = RunCli(command);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "summary.json"));
  }
  // An anomaly still tells why on standard error.
  std::ofstream(dir / "rain.txt") << "0 0\n";
  const auto failed = RunCli({"run", "-q", Example("planes-only/catchment.txt"),
                              (dir / "rain.txt").string(), "-o", (dir / "bad").string()});
  EXPECT_NE(failed.Status, 0);
  EXPECT_EQ(failed.Out, "");
  EXPECT_FALSE(failed.Err.empty());
}

}  // namespace
}  // namespace orvante
