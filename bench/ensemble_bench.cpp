// Ensemble throughput: members of the bundled example catchment (conductivity and
// erodibility of every plane sampled within a quarter of their file values) run on 1 and 2
// threads. Reported: items_per_second, the member runs completed per second of wall time;
// the ratio of the two rows is the speed-up of the thread pool. CPU is the time of the whole
// process (all threads): equal CPU per iteration on 1 and 2 threads means the members do not
// slow each other down, and on an otherwise idle machine 2 threads then run twice as many.
// A batch ends with one thread finishing its last member while the other may have none left;
// the members differ by up to a fifth in CPU time (0.106 to 0.128 s each on the build machine),
// so 16 members per batch (8 a thread) keep that tail within about 2 % of the batch.
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>

#include "data/readers.h"
#include "studies/ensemble.h"

namespace orvante {
namespace {

constexpr std::size_t MembersPerIteration = 16;

void EnsembleThroughput(benchmark::State& state) {
  auto catchment = std::make_unique<TCatchment>();
  auto event = std::make_unique<TEvent>();
  ReadCatchment(*catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
  ReadRainfall(*event, ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt");
  const TEnsembleDesign design = ParseEnsembleDesign(R"({"parameters": [
      {"column": "SatConductivity", "distribution": "uniform", "min": 0.8, "max": 1.25,
       "multiplier": true},
      {"column": "Erodibility", "distribution": "uniform", "min": 0.8, "max": 1.25,
       "multiplier": true}]})",
                                                     "bench");
  TEnsembleSetup setup;
  setup.Catchment = catchment.get();
  setup.Event = event.get();
  setup.Design = &design;
  setup.Values = SampleDesign(design, MembersPerIteration, 1);
  std::vector<std::size_t> indices(MembersPerIteration);
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::size_t normal = 0;
    RunMembers(setup, indices, threads, [&](TEnsembleRun&& run) { normal += run.Normal; });
    benchmark::DoNotOptimize(normal);
  }
  state.SetItemsProcessed(state.iterations() * MembersPerIteration);
}
BENCHMARK(EnsembleThroughput)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvante
