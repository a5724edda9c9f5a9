// Test double of the simulation object: records every ErrorHook notification and keeps its
// log in a temporary file, so that a test can prepare an element and a state, call one
// procedure and check the state, the codes and the log lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulation.h"

namespace orvante::testing_support {

class TRecordingSimulation : public TSimulationOrvante2007 {
 public:
  using TSimulationOrvante2007::TSimulationOrvante2007;
  void ErrorHook(const std::exception& error, int code) override {
    Codes.push_back(code);
    Messages.push_back(error.what());
  }
  std::vector<int> Codes;
  std::vector<std::string> Messages;
};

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
    std::ifstream in(logPath_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    return std::vector<std::string>(lines.begin() + 2, lines.end());
  }

 private:
  std::filesystem::path logPath_;
  std::unique_ptr<TLogFile> log_;

 public:
  std::unique_ptr<TRecordingSimulation> Sim;  // declared after the log it writes to
};

}  // namespace orvante::testing_support
