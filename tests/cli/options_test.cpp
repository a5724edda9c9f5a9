// The program-wide options of orvante: --version, --quiet, --help with the exit statuses and
// the manual, each subcommand's --help with its section of the manual, and a misspelt
// subcommand named in the message.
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

TEST(CliOptions, HelpListsTheExitStatusesAndWhereTheManualIs) {
  const auto run = RunCli({"--help"});
  EXPECT_EQ(run.Status, 0);
  for (const char* text :
       {"--version", "--quiet", "Exit status: 0 success; 1 a run", "2 unusable arguments",
        "Manual: docs/README.md", "docs/inputs.md", "run"}) {
    EXPECT_NE(run.Out.find(text), std::string::npos) << text << "\n" << run.Out;
  }
}

// Each subcommand's help shows its own options and notes and names its section of the manual
// once, as its last line, without the program's exit-status paragraph.
TEST(CliOptions, EachSubcommandHelpEndsWithItsSectionOfTheManual) {
  for (const std::string command : {"inspect", "run", "plot", "compare", "calibrate", "ensemble"}) {
    const auto run = RunCli({command, "--help"});
    EXPECT_EQ(run.Status, 0) << command;
    const std::string manual = "Manual: docs/commands.md, section \"orvante " + command + "\"";
    const std::size_t at = run.Out.find(manual);
    ASSERT_NE(at, std::string::npos) << command << "\n" << run.Out;
    EXPECT_EQ(run.Out.find("Manual:", at + 1), std::string::npos) << command;
    EXPECT_EQ(run.Out.find('\n', at), run.Out.size() - 1) << command << ": not the last line";
    EXPECT_EQ(run.Out.find("Exit status: 0 success"), std::string::npos) << command;
    EXPECT_NE(run.Out.find("-h,--help"), std::string::npos) << command;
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
