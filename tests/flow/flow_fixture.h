// Test double of the simulation object for the flow solvers: the recording double with a
// scripted objective for the root finder; the fixture gives it a log file in a
// temporary directory and a plane of N nodes to solve.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulation.h"
#include "support/sim_fixture.h"

namespace orvante::testing {

class TRecordingSimulation : public RecordingSimulation {
 public:
  using RecordingSimulation::RecordingSimulation;

  // An objective whose residual and derivative the test gives as a function of the trial value
  // and of the number of the evaluation (0 for the first); every trial value is recorded.
  std::function<void(double X, int call, double& F, double& Derf)> Script;
  std::vector<double> Evaluated;
  void Scripted(double X, double& F, double& Derf, const char*& Name) {
    Name = "Scripted";
    const int call = static_cast<int>(Evaluated.size());
    Evaluated.push_back(X);
    Script(X, call, F, Derf);
  }
  TFct ScriptedFct() const { return static_cast<TFct>(&TRecordingSimulation::Scripted); }
};

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised tests have "/" in their names
    }
    dir_ = std::filesystem::temp_directory_path() / ("orvante_flow_" + name);
    std::filesystem::create_directories(dir_);
    auto catchment = std::make_unique<TCatchment>();
    catchment->TCatchmentRec.SimulationTime = 600.0;
    catchment->TCatchmentRec.TimeStep = 60.0;
    auto event = std::make_unique<TEvent>();
    log_ = std::make_unique<TLogFile>(dir_ / "logfile.txt");
    sim_ = std::make_unique<TRecordingSimulation>(*catchment, *event, *log_);
    sim_->CurrentElement.ElementNo = 7;
    sim_->CurrentElement.Width = 10.0;
    sim_->CurrentElement.RillCount = 1.0;
    sim_->CurrentElement.LengthWeight = 0.8;
    sim_->MExp = 1.5;
    sim_->Alpha = 2.0;
    sim_->DT = 60.0;
    sim_->DX = 10.0;
    firstLine_ = LogLines().size();
  }

  void TearDown() override {
    sim_.reset();
    log_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Nodes 1..n of the main path become a sheet of the plane's width: no rills.
  void SheetPlane(int n) {
    for (int i = 1; i <= n; ++i) {
      sim_->NodeProfile.InterrillWidth[i] = sim_->CurrentElement.Width;
      sim_->NodeProfile.RillBottomWidth[i] = 0.0;
      sim_->NodeProfile.RillDepthNode[i] = 0.0;
    }
  }

  // Every line of the log file so far, without the CR LF ends.
  std::vector<std::string> LogLines() {
    log_->Flush();
    return ReadLines(dir_ / "logfile.txt");
  }

  // The lines the test itself caused (after the header and the step count).
  std::vector<std::string> NewLogLines() {
    const std::vector<std::string> all = LogLines();
    return {all.begin() + static_cast<std::ptrdiff_t>(firstLine_), all.end()};
  }

  std::filesystem::path dir_;
  std::unique_ptr<TLogFile> log_;
  std::unique_ptr<TRecordingSimulation> sim_;
  std::size_t firstLine_ = 0;
};

}  // namespace orvante::testing
