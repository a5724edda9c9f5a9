// The model options on every command that runs the model (run, calibrate, ensemble): the flags
// parse and refuse an unknown exchange; they reach the runs and every record of them (the log's
// header, summary.json, calibration.json, ensemble.json); the input check refuses a catchment
// before the first run of each command with the same message and exit status 2 (and inspect
// lists the same message).
#include "sim/model_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_catchments.h"
#include "support/cli_runner.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;
using testing::CircularCatchment;
using testing::CoarseGrainedPlanes;
using testing::Example;
using testing::ReadFile;
using testing::ReadLines;
using testing::RunCli;
using testing::TempDir;

const std::string DefaultExchange(SedimentExchangeName(TModelOptions{}.SedimentExchange));
// The exchange that is not the default, so that a test of it shows an option that arrived.
const std::string OtherExchange(SedimentExchangeName(TModelOptions{}.SedimentExchange ==
                                                             TSedimentExchange::Stable
                                                         ? TSedimentExchange::Original
                                                         : TSedimentExchange::Stable));

// The arguments of each command on catchment into out, without the model options: a run, a
// calibration of 2 runs (and the final one) and an ensemble of 2 members.
std::vector<std::string> CommandArguments(const std::string& command, const TempDir& dir,
                                          const std::string& catchment, const fs::path& out) {
  const std::string rainfall = Example("rainfall.txt");
  if (command == "run") return {"run", catchment, rainfall, "-o", out.string()};
  if (command == "calibrate") {
    std::ofstream(dir / "obs.csv") << "total_runoff_m3\n0.2\n";
    return {"calibrate",   catchment,
            rainfall,      (dir / "obs.csv").string(),
            "--param",     "SatConductivity*:0.8:1.2",
            "--objective", "volume",
            "--max-runs",  "2",
            "-o",          out.string()};
  }
  std::ofstream(dir / "design.json")
      << R"({"parameters": [{"column": "SatConductivity", "distribution": "uniform",
             "min": 0.8, "max": 1.2, "multiplier": true}]})";
  return {"ensemble", catchment, rainfall, "--design",  (dir / "design.json").string(),
          "--runs",   "2",       "-o",     out.string()};
}

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

const char* const ModelCommands[] = {"run", "calibrate", "ensemble"};

TEST(ModelOptionFlags, EveryModelCommandListsThemWithTheDefaultAndRefusesAnUnknownExchange) {
  TempDir dir;
  for (const char* command : ModelCommands) {
    const auto help = RunCli({command, "--help"});
    EXPECT_EQ(help.Status, 0) << command;
    for (const std::string& text :
         {"--sediment-exchange NAME:{stable,original}=" + DefaultExchange,
          std::string("--keep-filled-rills"), std::string("--no-check")}) {
      EXPECT_NE(help.Out.find(text), std::string::npos) << command << ": " << text << "\n"
                                                        << help.Out;
    }
    const auto arguments =
        CommandArguments(command, dir, Example("planes-only/catchment.txt"), dir / "out");
    const auto unknown = RunCli(With(arguments, {"--sediment-exchange", "sideways"}));
    EXPECT_EQ(unknown.Status, 2) << command;
    EXPECT_NE(unknown.Err.find("sideways"), std::string::npos) << command << "\n" << unknown.Err;
    // The old flag of the stable exchange is gone: --sediment-exchange stable replaces it.
    EXPECT_EQ(RunCli(With(arguments, {"--implicit-capacity-deficit"})).Status, 2) << command;
    EXPECT_FALSE(fs::exists(dir / "out")) << command;
  }
}

// The log names each option that departs from the first published formulation right after its
// header, and nothing for that formulation; summary.json records every option as a name or a
// JSON boolean.
TEST(ModelOptionFlags, RunRecordsTheOptionsInTheLogAndInSummaryJson) {
  TempDir dir;
  const struct {
    std::vector<std::string> Flags;
    std::vector<std::string> OptionLines;  // the log's lines between header and step count
    nlohmann::json Options;
  } cases[] = {
      {{"--sediment-exchange", "original"},
       {},
       {{"sediment_exchange", "original"}, {"keep_filled_rills", false}, {"input_check", true}}},
      // The original exchange's earlier name still selects it.
      {{"--sediment-exchange", "described"},
       {},
       {{"sediment_exchange", "original"}, {"keep_filled_rills", false}, {"input_check", true}}},
      {{"--sediment-exchange", "stable", "--keep-filled-rills", "--no-check"},
       {" Sediment exchange: stable (transport-capacity deficit at the new time level)",
        " Filled rills: kept"},
       {{"sediment_exchange", "stable"}, {"keep_filled_rills", true}, {"input_check", false}}},
  };
  for (const auto& c : cases) {
    const fs::path out = dir / "out";
    const auto run = RunCli(
        With(CommandArguments("run", dir, Example("planes-only/catchment.txt"), out), c.Flags));
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> log = ReadLines(out / "logfile.txt");
    ASSERT_GT(log.size(), c.OptionLines.size() + 2);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 1 + c.OptionLines.size()),
              c.OptionLines);
    EXPECT_TRUE(log[1 + c.OptionLines.size()].starts_with(" Number of timesteps: "));
    const auto summary = nlohmann::json::parse(ReadFile(out / "summary.json"));
    for (const auto& [name, value] : c.Options.items()) {
      EXPECT_EQ(summary["options"][name], value) << name;  // types compared too
    }
    EXPECT_EQ(summary["options"]["output_directory"], out.string());
  }
}

// The coarse-grained planes fill a rill: every run of a calibration or an ensemble ends with an
// ANOMALY unless filled rills are kept, so the option must reach each run, and the JSON records
// it with the exchange.
TEST(ModelOptionFlags, CalibrateAndEnsembleRunWithTheOptionsAndRecordThem) {
  TempDir dir;
  const std::string catchment = CoarseGrainedPlanes(dir);
  const struct {
    const char* Command;
    const char* Json;
  } cases[] = {{"calibrate", "calibration.json"}, {"ensemble", "ensemble.json"}};
  for (const auto& c : cases) {
    const auto failing = RunCli(CommandArguments(c.Command, dir, catchment, dir / "failing"));
    EXPECT_EQ(failing.Status, 1) << c.Command << "\n" << failing.Err;

    const auto kept = RunCli(With(CommandArguments(c.Command, dir, catchment, dir / c.Command),
                                  {"--sediment-exchange", OtherExchange, "--keep-filled-rills"}));
    ASSERT_EQ(kept.Status, 0) << c.Command << "\n" << kept.Err;
    const auto json = nlohmann::json::parse(ReadFile(dir / c.Command / c.Json));
    EXPECT_EQ(json["options"], nlohmann::json({{"sediment_exchange", OtherExchange},
                                               {"keep_filled_rills", true},
                                               {"input_check", true}}))
        << c.Command;
    if (json.contains("normal")) {
      EXPECT_EQ(json["normal"], 2) << c.Command;
    }
  }
}

// A catchment that run refuses is refused by calibrate and ensemble with the same lines on
// standard error (only the command's name differs) and exit status 2, before anything is
// written; --no-check runs it (every run ends with an ANOMALY: status 1).
TEST(ModelOptionFlags, CalibrateAndEnsembleRefuseWhatRunRefuses) {
  TempDir dir;
  const std::string catchment = CircularCatchment(dir);
  const auto run = RunCli(CommandArguments("run", dir, catchment, dir / "run"));
  ASSERT_EQ(run.Status, 2);
  ASSERT_NE(run.Err.find("contributors form a circle"), std::string::npos) << run.Err;
  for (const std::string command : {"calibrate", "ensemble"}) {
    const auto arguments = CommandArguments(command, dir, catchment, dir / command);
    const auto refused = RunCli(arguments);
    EXPECT_EQ(refused.Status, 2) << command;
    std::string expected = run.Err;
    for (std::size_t at; (at = expected.find("orvante run: ")) != std::string::npos;) {
      expected.replace(at, 13, "orvante " + command + ": ");
    }
    EXPECT_EQ(refused.Err, expected) << command;
    EXPECT_FALSE(fs::exists(dir / command)) << command;

    const auto unchecked = RunCli(With(arguments, {"--no-check"}));
    EXPECT_EQ(unchecked.Status, 1) << command << "\n" << unchecked.Err;
  }
}

// The catchment with columns 6 and 7 swapped together with their titles (every value inside
// its sensible range) is refused by run, calibrate and ensemble before anything is written, with
// exit status 2 and the same two lines, and inspect lists the same two lines with status 2.
TEST(ModelOptionFlags, EveryCommandRefusesColumnsSwappedWithTheirTitles) {
  TempDir dir;
  const std::string catchment = testing::Fixture("swapped-titles/catchment.txt");
  const std::string refusals[] = {
      catchment +
          ":3: column 6 is titled \"CapillaryDrive\" where SatConductivity (or ks) is "
          "expected: a row's values are read by their position, not by the titles",
      catchment +
          ":3: column 7 is titled \"SatConductivity\" where CapillaryDrive (or g) is "
          "expected: a row's values are read by their position, not by the titles"};
  for (const std::string command : ModelCommands) {
    const auto refused = RunCli(CommandArguments(command, dir, catchment, dir / command));
    EXPECT_EQ(refused.Status, 2) << command;
    for (const std::string& refusal : refusals) {
      EXPECT_NE(refused.Err.find("orvante " + command + ": " + refusal + "\n"), std::string::npos)
          << command << "\n"
          << refused.Err;
    }
    EXPECT_FALSE(fs::exists(dir / command)) << command;
  }
  const auto inspected = RunCli({"inspect", catchment, Example("rainfall.txt")});
  EXPECT_EQ(inspected.Status, 2);
  for (const std::string& refusal : refusals) {
    EXPECT_NE(inspected.Out.find("  " + refusal + "\n"), std::string::npos) << inspected.Out;
  }
}

}  // namespace
}  // namespace orvante
