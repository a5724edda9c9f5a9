// Whole runs: a 100 m rilled plane (149 nodes, 2 hours at a 10 s step, sediment on) and the
// bundled example catchment. Reported: node_steps, the node-steps computed per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/readers.h"
#include "sim/run_session.h"

namespace orvante {
namespace {

std::filesystem::path BenchDirectory(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orvante_bench_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::create_directories(dir);
  return dir;
}

// A 100 m x 20 m plane with 3 rills 0.15 m wide and 5 cm deep (the interrill areas between
// them are routed as strips of their own), under a 2-hour storm of 50 mm.
void RilledPlane(TCatchment& catchment, TEvent& event) {
  TCatchmentRec& header = catchment.TCatchmentRec;
  header.SimulationTime = 120.0;  // [min]
  header.TimeStep = 10.0 / 60.0;  // 10 s
  header.TimeUnits = 2;
  header.AirTemperature = 18.0;
  header.SedimentLevel = 2;
  header.ErosionOption = 1;
  TElement& e = catchment.Arr_elements[0];
  e.ElementNo = e.InputElementNo = 1;
  e.ElementKind = TElementKind::Plane;
  e.Length = 100.0;
  e.Width = 20.0;
  e.NodeCount = DerivedNodeCount(e.Length);
  e.LengthWeight = DerivedLengthWeight(e.Length);
  e.RainGauge = 1;
  e.RainFactor = 1.0;
  e.OutputFlags = 4;
  e.RillCount = 3.0;
  e.InputRillWidth = 0.15;
  e.RillDepth = 0.05;
  e.RillSideSlope = 1.0;
  e.RillSlope = 0.08;
  e.InterrillSlope = 0.12;
  e.ManningRill = 0.04;
  e.ManningInterrill = 0.08;
  e.SatConductivity = 8.0;
  e.CapillaryDrive = 80.0;
  e.Porosity = 0.45;
  e.InitialMoisture = 0.2;
  e.MaxMoisture = 0.42;
  e.D50 = 40.0;
  e.SpecificGravity = 2.65;
  e.Erodibility = 0.05;
  e.Cohesion = 5.0;
  e.NonErodibleDepth = 0.3;
  e.DetachmentExponent = 2.0;
  e.RecessionFactor = 5.0;
  catchment.StoredElementCount = header.ElementCount = 1;
  const double points[][2] = {{0, 0}, {20, 5}, {40, 20}, {60, 38}, {80, 46}, {121, 50}};
  event.GaugeCount = 1;
  event.SeriesCount = event.PairCount = 6;
  for (int k = 1; k <= 6; ++k) {
    event.TimeColumn[1][k] = points[k - 1][0];
    event.RainColumn[1][k] = points[k - 1][1];
  }
}

void RunRepeatedly(benchmark::State& state, const TCatchment& catchment, const TEvent& event,
                   const std::string& name) {
  const auto dir = BenchDirectory(name);
  long long nodeSteps = 0;
  for (auto _ : state) {
    const TRunResult outcome = ExecuteRun(catchment, event, dir);
    if (!outcome.Normal) {
      state.SkipWithError("the run ended with an anomaly");
      break;
    }
    for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
      nodeSteps += static_cast<long long>(catchment.Arr_elements[i].NodeCount) *
                   outcome.Simulation->StepCount;
    }
  }
  state.counters["node_steps"] =
      benchmark::Counter(static_cast<double>(nodeSteps), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}

void BM_RunRilledPlane(benchmark::State& state) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  RilledPlane(*catchment, *event);
  RunRepeatedly(state, *catchment, *event, "rilled");
}
BENCHMARK(BM_RunRilledPlane)->Unit(benchmark::kMillisecond);

void BM_RunExample(benchmark::State& state) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  const std::filesystem::path examples = std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples";
  ReadCatchment(*catchment, (examples / "catchment.txt").string());
  ReadRainfall(*event, (examples / "rainfall.txt").string());
  RunRepeatedly(state, *catchment, *event, "example");
}
BENCHMARK(BM_RunExample)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvante
