// A prepared simulation object (the recording test double of sim_fixture.h) with its log in
// a temporary file, so that a test can prepare an element and a state, call one
// procedure and check the state, the codes and the log lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulation.h"
#include "support/sim_fixture.h"

namespace orvante::testing_support {

using TRecordingSimulation = orvante::testing::RecordingSimulation;

// A simulation of a 100 s event in steps of 1 s with one plane element (gauge 1) as its
// working element, logging to a file of its own in the test's temporary directory.
class TSimulationFixture {
 public:
  TSimulationFixture() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    logPath_ = std::filesystem::path(::testing::TempDir()) /
               (std::string(test->test_suite_name()) + "_" + test->name() + ".log");
    auto catchment = std::make_unique<TCatchment>();
    catchment->TCatchmentRec.SimulationTime = 100.0;
    catchment->TCatchmentRec.TimeStep = 1.0;
    catchment->TCatchmentRec.AirTemperature = 20.0;
    auto event = std::make_unique<TEvent>();
    log_ = std::make_unique<TLogFile>(logPath_);
    Sim = std::make_unique<TRecordingSimulation>(*catchment, *event, *log_);
    Sim->CurrentElement.RainGauge = 1;
    Sim->CurrentElement.RainFactor = 1.0;
    Sim->CurrentElement.ElementNo = 7;
  }

  TLogFile& Log() { return *log_; }

  // The lines written after the constructor's own two lines, without their CR LF.
  std::vector<std::string> LogLines() {
    log_->Flush();
    const auto lines = orvante::testing::ReadLines(logPath_);
    return std::vector<std::string>(lines.begin() + 2, lines.end());
  }

 private:
  std::filesystem::path logPath_;
  std::unique_ptr<TLogFile> log_;

 public:
  std::unique_ptr<TRecordingSimulation> Sim;  // declared after the log it writes to
};

}  // namespace orvante::testing_support
