// The two benchmark catchments of bench/ (translated from KINEROS2's inputs), each run whole
// in memory (no output folder) as one benchmark call, and a run of two time steps for the
// fixed cost of a run. Reported per case: CPU time, node_steps (node-steps computed per
// second of CPU), peak_MB, the peak resident memory of a child process that reads the case
// and runs it once (so that one case's memory does not hide behind another's), and the
// objective evaluations of one run (evaluations, plane_evaluations).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/readers.h"
#include "sim/model_run.h"

namespace orvante {
namespace {

struct TBenchCase {
  std::unique_ptr<TCatchment> Catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();
};

// Reads bench/<name>_catchment.txt and bench/<name>_rain.txt; with twoSteps, the simulated
// time is cut to two time steps.
TBenchCase ReadCase(const std::string& name, bool twoSteps) {
  const std::filesystem::path dir = std::filesystem::path(ORVANTE_SOURCE_DIR) / "bench";
  TBenchCase c;
  ReadCatchment(*c.Catchment, (dir / (name + "_catchment.txt")).string());
  ReadRainfall(*c.Event, (dir / (name + "_rain.txt")).string());
  if (twoSteps) {
    TCatchmentRec& header = c.Catchment->TCatchmentRec;
    header.SimulationTime = 2.0 * header.TimeStep;
  }
  return c;
}

// Node-steps of a finished run: every element's nodes times the run's steps.
double NodeSteps(const TBenchCase& c, const TRunResult& result) {
  double nodes = 0.0;
  for (int i = 0; i < c.Catchment->TCatchmentRec.ElementCount; ++i) {
    nodes += c.Catchment->Arr_elements[i].NodeCount;
  }
  return nodes * result.Counts.LastElementStepCount;
}

// Peak resident memory [MB] of a child process that reads the case and runs it once.
double PeakMemoryOfOneRun(const std::string& name, bool twoSteps) {
  const pid_t child = ::fork();
  if (child == 0) {
    const TBenchCase c = ReadCase(name, twoSteps);
    const TRunResult result = RunModel(*c.Catchment, *c.Event);
    ::_exit(result.Normal ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1.0;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB
}

void RunCase(benchmark::State& state, const std::string& name, bool twoSteps) {
  // Measured first, while this process holds no case: the child starts from this small
  // process and its peak is that of a lone run.
  const double peakMegabytes = PeakMemoryOfOneRun(name, twoSteps);
  const TBenchCase c = ReadCase(name, twoSteps);
  double nodeSteps = 0.0;
  double evaluations = 0.0;
  double planeEvaluations = 0.0;
  for (auto _ : state) {
    const TRunResult result = RunModel(*c.Catchment, *c.Event);
    if (!result.Normal) {
      state.SkipWithError("the run ended with an anomaly");
      return;
    }
    nodeSteps += NodeSteps(c, result);
    evaluations = static_cast<double>(result.Counts.ObjectiveEvaluations);
    planeEvaluations = static_cast<double>(result.Counts.PlaneEvaluations);
  }
  state.counters["node_steps"] = benchmark::Counter(nodeSteps, benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peakMegabytes;
  // Objective evaluations of one run (the root finder's work), all and the plane objective's.
  state.counters["evaluations"] = evaluations;
  state.counters["plane_evaluations"] = planeEvaluations;
}

void BM_CaseVCatchment(benchmark::State& state) {
  RunCase(state, "vcatchment", false);
}
void BM_CaseHeavy(benchmark::State& state) {
  RunCase(state, "heavy", false);
}
void BM_TwoStepRun(benchmark::State& state) {
  RunCase(state, "vcatchment", true);
}

BENCHMARK(BM_CaseVCatchment)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CaseHeavy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TwoStepRun)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace orvante
