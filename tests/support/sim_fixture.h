// Test support for the simulation: a temporary output directory, a simulation object that
// records the codes passed to ErrorHook, and small catchments and events built in code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/catchment.h"
#include "data/event.h"
#include "sim/log_file.h"
#include "sim/simulation.h"

namespace orvante::testing {

// A fresh directory under the system's temporary directory, removed afterwards. Its name holds
// the test's name, the process number and a count, so that test programs of several build
// folders running at once, and two directories of one test, never share a folder.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> count{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("orvante-") + (info ? info->test_suite_name() : "suite") + "-" +
                       (info ? info->name() : "test") + "-" + std::to_string(::getpid()) + "-" +
                       std::to_string(count++);
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a log or text file, split at CR LF (a bare LF stays inside its line).
inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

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

// An element with plausible plane parameters; callers change what their case needs.
inline TElement MakeElement(int number, TElementKind kind, double length, double width) {
  TElement e;
  e.ElementNo = e.InputElementNo = number;
  e.ElementKind = kind;
  e.Length = length;
  e.Width = width;
  e.RainGauge = 1;
  e.RainFactor = 1.0;
  e.OutputFlags = 4;
  e.DetachmentExponent = 2.0;
  e.RillSlope = 0.05;
  e.InterrillSlope = 0.08;
  e.ManningRill = 0.04;
  e.ManningInterrill = 0.06;
  e.SatConductivity = 10.0;
  e.CapillaryDrive = 100.0;
  e.Porosity = 0.45;
  e.InitialMoisture = 0.2;
  e.MaxMoisture = 0.4;
  e.D50 = 50.0;
  e.NonErodibleDepth = 0.5;
  e.SpecificGravity = 2.65;
  e.LengthWeight = 0.7;
  e.NodeCount = 20;
  return e;
}

// A sheet-flow plane (no rills) with slope 0.05 and Manning's n 0.05 on both surfaces.
inline TElement MakeSheetPlane(int number, double length, double width) {
  TElement e = MakeElement(number, TElementKind::Plane, length, width);
  e.RillSlope = e.InterrillSlope = 0.05;
  e.ManningRill = e.ManningInterrill = 0.05;
  return e;
}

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

// A catchment header in minutes with the given elements.
inline std::unique_ptr<TCatchment> MakeCatchment(double simulationTime, double timeStep,
                                                 std::vector<TElement> elements,
                                                 int timeUnits = 2) {
  auto c = std::make_unique<TCatchment>();
  c->TCatchmentRec.SimulationTime = simulationTime;
  c->TCatchmentRec.TimeStep = timeStep;
  c->TCatchmentRec.TimeUnits = timeUnits;
  c->TCatchmentRec.AirTemperature = 20.0;
  c->TCatchmentRec.SedimentLevel = 2;
  for (std::size_t i = 0; i < elements.size(); ++i) c->Arr_elements[i] = elements[i];
  c->StoredElementCount = c->TCatchmentRec.ElementCount = static_cast<int>(elements.size());
  return c;
}

// A rainfall curve of gauge 1 from (time, cumulative mm) points.
inline std::unique_ptr<TEvent> MakeEvent(const std::vector<std::pair<double, double>>& points) {
  auto e = std::make_unique<TEvent>();
  e->GaugeCount = 1;
  e->EventName = "Imported from Excel";
  e->SizeRows(static_cast<long long>(points.size()) + 1);
  for (std::size_t k = 0; k < points.size(); ++k) {
    e->TimeColumn[1][k + 1] = points[k].first;
    e->RainColumn[1][k + 1] = points[k].second;
  }
  e->SeriesCount = e->PairCount = static_cast<int>(points.size());
  return e;
}

}  // namespace orvante::testing
