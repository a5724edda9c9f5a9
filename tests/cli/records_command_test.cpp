// orvante inspect as a user runs it: the JSON of a small fixture parses and holds the records,
// the example files read, and a bad input gives exit status 2 with the reader's message on
// standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/cli_runner.h"

namespace {

using orvante::testing::Example;
using orvante::testing::Fixture;
using orvante::testing::RunCli;

// Runs the real command with both input files and checks the parsed JSON value by value; at()
// throws on a missing key, so a renamed or dropped field fails the test as surely as a wrong
// value.
TEST(Inspect, JsonHoldsTheRecordsOfTheFixture) {
  const auto run =
      RunCli({"inspect", Fixture("catchment-small.txt"), Fixture("rainfall-small.txt"), "--json"});
  // Stops here on a failed run, so that the message from standard error is shown rather than a
  // parse exception.
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto json = nlohmann::json::parse(run.Out);  // exactly one JSON value, or it throws
  ASSERT_EQ(json.size(), 2u);
  const auto& catchment = json.at("catchment");
  EXPECT_EQ(catchment.at("ElementCount"), 3);
  EXPECT_EQ(catchment.at("StoredElementCount"), 3);
  EXPECT_EQ(catchment.at("TimeUnits"), 2);
  EXPECT_EQ(catchment.at("SimulationTime"), 60.0);
  EXPECT_EQ(catchment.at("CatchmentName"), "");
  const auto& elements = catchment.at("elements");
  // Must stop the test on a mismatch: the indexing below goes through a const reference, where
  // operator[] does not check the range.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].at("ElementKind"), 0);
  EXPECT_EQ(elements[2].at("ElementKind"), 1);
  // The array counts from 0 and ElementNo from 1, so index 1 holds element 2.
  EXPECT_EQ(elements[1].at("ElementNo"), 2);
  EXPECT_EQ(elements[1].at("UpperPlane"), 1);
  EXPECT_EQ(elements[1].at("SatConductivity"), 10.5);
  EXPECT_EQ(elements[1].at("LeafShape"), 2);
  EXPECT_EQ(elements[2].at("RightPlane"), 2);
  EXPECT_EQ(elements[2].at("OutputFlags"), 4);
  EXPECT_EQ(elements[2].at("DetachmentExponent"), 2.0);
  EXPECT_EQ(elements[2].at("ElementLabel"), "");
  // Length 25 m: 150 - 526 / (1 + e^(32/7)) = 144.62 -> 144 nodes; the time weight
  // 1 - 5.068 / (1 + e^(380.08/142.821)) = 1 - 5.068 / 15.3139 = 0.669060 (hand, to 1e-6).
  EXPECT_EQ(elements[0].at("NodeCount"), 144);
  // The hand value is rounded to six decimals; it lies about 0.0000005 from the full value checked
  // below, within the tolerance.
  EXPECT_NEAR(elements[0].at("LengthWeight").get<double>(), 0.669060, 1e-6);
  // Porosity 0.46 and the derived weight read back to the very same doubles.
  EXPECT_EQ(elements[1].at("Porosity").get<double>(), 0.46);
  // Compares the printed digits, so a loss of precision in the output shows even where the
  // tolerance above would let it pass.
  EXPECT_EQ(elements[0].at("LengthWeight").dump(), "0.6690595090930787");
  EXPECT_TRUE(elements[0].contains("InfiltrationVolume"));
  // An entry without a name must not reach the JSON under an empty key.
  EXPECT_FALSE(elements[0].contains(""));

  const auto& event = json.at("event");
  EXPECT_EQ(event.at("PairCount"), 4);
  EXPECT_EQ(event.at("SeriesCount"), 4);
  EXPECT_EQ(event.at("GaugeCount"), 1);
  EXPECT_EQ(event.at("EventName"), "Imported from Excel");
  // Whole arrays are compared, so length and order count as well as the values.
  EXPECT_EQ(event.at("TimeColumn"), nlohmann::json({0.0, 10.0, 30.0, 60.0}));
  EXPECT_EQ(event.at("RainColumn"), nlohmann::json({0.0, 4.5, 18.0, 25.0}));
}

// Without a rainfall file the "event" key is absent, not present with a null or empty value.
TEST(Inspect, EventOnlyWithARainfallFile) {
  const auto run = RunCli({"inspect", Fixture("catchment-small.txt"), "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto json = nlohmann::json::parse(run.Out);
  EXPECT_TRUE(json.contains("catchment"));
  EXPECT_FALSE(json.contains("event"));
}

// Uses the plain text report, without --json.
TEST(Inspect, ExampleFilesRead) {
  for (const auto& catchment : {"catchment.txt", "planes-only/catchment.txt"}) {
    const auto run = RunCli({"inspect", Example(catchment), Example("rainfall.txt")});
    EXPECT_EQ(run.Status, 0) << catchment << ": " << run.Err;
    EXPECT_NE(run.Out.find("No values outside their sensible ranges."), std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Err, "");
  }
  const auto run = RunCli({"inspect", Example("catchment.txt"), Example("rainfall.txt")});
  // The spaces are part of the match, so a change of column width or of decimals in the table
  // fails here.
  EXPECT_NE(run.Out.find("  channel        7       80.00"), std::string::npos) << run.Out;
}

TEST(Inspect, BadInputGivesStatusTwoAndTheMessage) {
  auto run = RunCli({"inspect", Fixture("catchment-decimal-comma.txt"), "--json"});
  EXPECT_EQ(run.Status, 2);
  // Nothing may reach standard output on failure, so a program reading the JSON never gets part of
  // one.
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find("catchment-decimal-comma.txt:6: \"0,35\" is not a number"),
            std::string::npos)
      << run.Err;

  // The catchment file is the one that reads well above, so the failure comes from the second
  // argument.
  run = RunCli({"inspect", Fixture("catchment-small.txt"), Fixture("no-such-rainfall.txt")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("no-such-rainfall.txt: cannot be opened"), std::string::npos) << run.Err;

  run = RunCli({"inspect"});  // missing argument
  EXPECT_EQ(run.Status, 2);
}

}  // namespace
