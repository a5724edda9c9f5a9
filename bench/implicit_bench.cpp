// Cost of one call of the implicit kinematic-wave solver on a wet 150-node plane, with rills
// that overtop onto the interrill strips in their lower part and as a sheet-flow plane. The
// rain excess alternates between two rates from call to call, so that every node needs real
// Newton iterations. Reported: time_per_node, the time per node solved.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/simulation.h"

namespace orvante {
namespace {

constexpr int NN = 150;
constexpr double Length = 150.0;                       // [m]
constexpr double RainExcess = 50.0 / 1000.0 / 3600.0;  // [m/s] 50 mm/h

struct TBenchPlane {
  std::filesystem::path dir;
  std::unique_ptr<TCatchment> catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> event = std::make_unique<TEvent>();
  std::unique_ptr<TLogFile> log;
  std::unique_ptr<TSimulationOrvante2007> sim;

  explicit TBenchPlane(bool rills) {
    dir = std::filesystem::temp_directory_path() /
          ("orvante_bench_" + std::to_string(::getpid()) + (rills ? "_rills" : "_sheet"));
    std::filesystem::create_directories(dir);
    catchment->TCatchmentRec.SimulationTime = 3600.0;
    catchment->TCatchmentRec.TimeStep = 30.0;
    log = std::make_unique<TLogFile>(dir / "logfile.txt");
    sim = std::make_unique<TSimulationOrvante2007>(*catchment, *event, *log);
    TElement& e = sim->CurrentElement;
    e.ElementNo = 1;
    e.Width = 20.0;
    e.LengthWeight = 1.0 - 5.068 / (1.0 + std::exp((Length + 355.08) / 142.821));
    e.RillCount = rills ? 10.0 : 1.0;  // a rill every 2 m
    e.RillSideSlope = 1.0;
    e.InterrillSlope = 0.1;
    sim->MExp = 1.5;
    sim->Alpha = std::sqrt(0.05) / 0.03;
    sim->DT = 30.0;
    sim->DX = Length / (NN - 1);
    for (int i = 1; i <= NN; ++i) {
      // Rills 0.1 m wide and 2 cm deep: the flow overtops them in the lower part of the plane.
      sim->NodeProfile.RillBottomWidth[i] = rills ? 0.1 : 0.0;
      sim->NodeProfile.RillDepthNode[i] = rills ? 0.02 : 0.0;
      sim->NodeProfile.InterrillWidth[i] = rills ? 1.9 : e.Width;
    }
    // Wet the plane: two hundred steps of rain bring it close to equilibrium.
    for (int step = 0; step < 200; ++step) Step(RainExcess);
  }

  ~TBenchPlane() {
    sim.reset();
    log.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  void Step(double rain) {
    for (int i = 1; i <= NN; ++i) {
      sim->Plane1.QL2[i] = rain;
      sim->H1[i] = sim->H2[i];
    }
    sim->Implicit(NN);
  }
};

void RunImplicit(benchmark::State& state, bool rills) {
  TBenchPlane plane(rills);
  bool high = false;
  for (auto _ : state) {
    high = !high;
    plane.Step(high ? 1.5 * RainExcess : RainExcess);
  }
  if (plane.sim->StopFlag) state.SkipWithError("the solver stopped the run");
  // Time per node solved ((NN - 1) nodes per call), shown with its unit prefix ("1.2us").
  state.counters["time_per_node"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * (NN - 1),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ImplicitRilledPlane(benchmark::State& state) {
  RunImplicit(state, true);
}
void BM_ImplicitSheetPlane(benchmark::State& state) {
  RunImplicit(state, false);
}

BENCHMARK(BM_ImplicitRilledPlane);
BENCHMARK(BM_ImplicitSheetPlane);

}  // namespace
}  // namespace orvante
