// Whole runs: a 100 m rilled plane (149 nodes, 2 hours at a 10 s step, sediment on) and the
// bundled example catchment. Reported: node_steps, the node-steps computed per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/readers.h"
#include "sim/run_session.h"
#include "support/elements.h"

namespace orvante {
namespace {

std::filesystem::path BenchDirectory(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orvante_bench_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::create_directories(dir);
  return dir;
}

// A 100 m x 20 m plane with 3 rills 0.15 m wide and 5 cm deep (the interrill areas between
// them are routed as strips of their own), under a 2-hour storm of 50 mm, at a 10 s step.
void RilledPlane(std::unique_ptr<TCatchment>& catchment, std::unique_ptr<TEvent>& event) {
  TElement e = testing::MakeRilledPlane(1, 100.0, 20.0, 3.0, 0.15);
  e.NodeCount = DerivedNodeCount(e.Length);
  e.LengthWeight = DerivedLengthWeight(e.Length);
  e.CapillaryDrive = 80.0;
  e.MaxMoisture = 0.42;
  e.Erodibility = 0.05;
  e.Cohesion = 5.0;
  catchment = testing::MakeCatchment(120.0, 10.0 / 60.0, {e});
  catchment->TCatchmentRec.AirTemperature = 18.0;
  catchment->TCatchmentRec.ErosionOption = 1;
  event = testing::MakeEvent({{0, 0}, {20, 5}, {40, 20}, {60, 38}, {80, 46}, {121, 50}});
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
                   outcome.Counts.LastElementStepCount;
    }
  }
  state.counters["node_steps"] =
      benchmark::Counter(static_cast<double>(nodeSteps), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}

void BM_RunRilledPlane(benchmark::State& state) {
  std::unique_ptr<TCatchment> catchment;
  std::unique_ptr<TEvent> event;
  RilledPlane(catchment, event);
  RunRepeatedly(state, *catchment, *event, "rilled");
}
BENCHMARK(BM_RunRilledPlane)->Unit(benchmark::kMillisecond);

void BM_RunExample(benchmark::State& state) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  const std::filesystem::path examples =
      std::filesystem::path(ORVANTE_SOURCE_DIR) / "examples" / "stress";
  ReadCatchment(*catchment, (examples / "catchment.txt").string());
  ReadRainfall(*event, (examples / "rainfall.txt").string());
  RunRepeatedly(state, *catchment, *event, "example");
}
BENCHMARK(BM_RunExample)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvante
