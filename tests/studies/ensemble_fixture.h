// Small ensembles for the tests: the small test catchment (a plane cascade and a channel,
// a few hundredths of a second per run) with designs written in the tests; their files go
// into a TempDir (support/temp_dir.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "data/readers.h"
#include "studies/ensemble.h"
#include "support/temp_dir.h"

namespace orvante::testing {

inline const char* SmallCatchmentPath() {
  return ORVANTE_FIXTURES "/catchment-small.txt";
}
inline const char* SmallRainfallPath() {
  return ORVANTE_FIXTURES "/rainfall-small.txt";
}

// Runoff of the small catchment depends on the conductivity of its planes, not on their
// erodibility; a negative interrill roughness (in part of its range) makes a run fail.
inline const char* ConductivityErodibilityDesign() {
  return R"({"parameters": [
    {"column": "SatConductivity", "distribution": "log-uniform", "min": 0.3, "max": 3,
     "multiplier": true},
    {"column": "Erodibility", "distribution": "uniform", "min": 0.5, "max": 2,
     "multiplier": true}]})";
}
inline const char* PartlyFailingDesign() {
  return R"({"parameters": [
    {"column": "SatConductivity", "distribution": "log-uniform", "min": 0.3, "max": 3,
     "multiplier": true},
    {"column": "ManningInterrill", "distribution": "uniform", "min": -0.05, "max": 0.1}]})";
}

// The small catchment and rainfall with a design and its sampled values.
struct TSmallEnsemble {
  std::unique_ptr<TCatchment> Catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();
  TEnsembleDesign Design;
  TEnsembleSetup Setup;

  TSmallEnsemble(const char* design, std::size_t runs, std::uint64_t seed) {
    ReadCatchment(*Catchment, SmallCatchmentPath());
    ReadRainfall(*Event, SmallRainfallPath());
    Design = ParseEnsembleDesign(design, "design.json");
    Setup.Catchment = Catchment.get();
    Setup.Event = Event.get();
    Setup.Design = &Design;
    Setup.Values = SampleDesign(Design, runs, seed);
  }

  // Every member run on `threads` threads, in index order.
  std::vector<TEnsembleRun> RunAll(int threads) const {
    std::vector<std::size_t> indices(Setup.Values.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    std::vector<TEnsembleRun> runs(indices.size());
    RunMembers(Setup, indices, threads, [&](TEnsembleRun&& run) {
      const std::size_t index = run.Index;
      runs[index] = std::move(run);
    });
    return runs;
  }
};

}  // namespace orvante::testing
