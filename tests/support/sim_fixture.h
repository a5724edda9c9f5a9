// Test support for the simulation: a temporary output directory (temp_dir.h), a simulation
// object that records the codes passed to ErrorHook, and small catchments and events built in
// code (elements.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/log_file.h"
#include "sim/simulation.h"
#include "support/elements.h"
#include "support/temp_dir.h"

namespace orvante::testing {

// A simulation object that records every ErrorHook call.
class RecordingSimulation : public TSimulationOrvante2007 {
 public:
  using TSimulationOrvante2007::TSimulationOrvante2007;
  void ErrorHook(const std::exception& error, int code) override {
    Codes.push_back(code);
    Messages.emplace_back(error.what());
  }
  std::vector<int> Codes;
  std::vector<std::string> Messages;
};

// Whole runs through the driver, with the log and the hydrograph files in a temporary
// directory; Simulation is the recording double or a subclass of it.
template <class Simulation = RecordingSimulation>
class WholeRunTest : public ::testing::Test {
 protected:
  Simulation& Run(const TCatchment& catchment, const TEvent& event) {
    log = std::make_unique<TLogFile>(dir / "logfile.txt");
    sim = std::make_unique<Simulation>(catchment, event, *log);
    sim->OutputDirectory = dir.path();
    sim->RunSimulation();
    log->Close();
    return *sim;
  }
  std::vector<std::string> Log() { return ReadLines(dir / "logfile.txt"); }
  long LogCount(const std::string& line) {
    const auto lines = Log();
    return static_cast<long>(std::count(lines.begin(), lines.end(), line));
  }
  bool LogHas(const std::string& line) { return LogCount(line) > 0; }

  TempDir dir;
  std::unique_ptr<TLogFile> log;
  std::unique_ptr<Simulation> sim;
};

}  // namespace orvante::testing
