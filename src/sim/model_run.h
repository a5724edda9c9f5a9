// The one entry point of the engine without windows: runs a catchment and an event and returns
// what the run computed. The command line, the desktop program, the studies (comparison with
// observations, calibration, ensembles) and the Python module all run the model through it.
// A run owns all its state (no statics, no globals), so runs may go on several threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/catchment.h"
#include "data/event.h"
#include "sim/model_options.h"
#include "sim/run_records.h"

namespace orvante {

struct TRunOptions {
  // Directory that receives the log and the hydrograph files (created when missing); empty:
  // no file is written and the log stays in memory.
  std::filesystem::path OutputDirectory;
  // Called once per element with the percent of elements done and the element's index.
  std::function<void(int percent, int index)> Progress;
  // Set by the caller (a cancel button, a signal) to stop the run at the next element or step.
  const std::atomic<bool>* StopRequested = nullptr;
  // What the engine computes: the sediment exchange and filled rills.
  TModelOptions Model;
};

// The work a run did, for the benchmarks and the sizing tests.
struct TRunCounts {
  std::int32_t TimeStepCount = 0;  // output steps of the run: Ceil(SimulationTime/TimeStep) + 3
  std::int32_t LastElementStepCount = 0;   // computational steps of the last computed element
  std::int64_t ObjectiveEvaluations = 0;   // evaluations of every root-finder objective
  std::int64_t PlaneEvaluations = 0;       // of them, those of the plane objective
  std::int64_t HydrographStoreValues = 0;  // values the shared hydrograph store was sized to
};

// What a run computed, as a value: it holds no simulation object and no log, so it may outlive
// the run, be copied, and be handed to any thread. The report writers (reports/) and every
// client read it.
struct TRunResult {
  bool Normal = false;                  // the run reached its end (NORMALLY)
  bool Stopped = false;                 // the run ended because StopRequested was set
  bool FileWriteFailed = false;         // the engine could not write its log or a hydrograph file
  std::vector<std::string> LogLines;    // the log as written, without line ends
  std::vector<std::string> ErrorLines;  // after an anomaly: the log from its last error line on
  std::string StartError;               // why the run could not start, if it could not
  TModelOptions Model;                  // the options the run was given
  // The run's own copy of the catchment as the run left it: its units those of the catchment
  // file again after a normal run, each computed element's record as its procedure prepared
  // it (a channel's width 0, the recession factor in m ...). What the reports print.
  TCatchment Catchment;
  double TotalArea = 0.0;                // [m^2] Length x Width summed over the computed elements
  TWaterBalance WaterBalance;            // catchment balance (mm over the element area, %)
  std::vector<TElementResult> Elements;  // computed elements in file order; the last: outlet
  TRunCounts Counts;
  std::filesystem::path LogPath;  // where the log is; empty when it stayed in memory
};

// The computed element at catchment index i, or an element record of zeros when the run did
// not compute it (the reports print such an element's row with zero results).
const TElementResult& ElementAt(const TRunResult& result, int i);

// Runs catchment and event (each copied by the run) with the given options. Raises
// EInOutError when the output directory or the log file cannot be created; every error of
// the model itself ends in an ANOMALY result instead.
TRunResult RunModel(const TCatchment& catchment, const TEvent& event,
                    const TRunOptions& options = {});

// An element whose water balance misses by more than BalanceAlarmPercent of its inflow.
struct TBalanceAlarm {
  std::int32_t ElementNo = 0;
  double ErrorPercent = 0.0;  // [%] of the element's inflow
};

// The balance alarms of a run's computed elements, in file order.
std::vector<TBalanceAlarm> BalanceAlarms(const TRunResult& result);

// The log's lines from its last error line on: what a user needs to read after an anomaly.
std::vector<std::string> LastErrorLines(const std::vector<std::string>& logLines);

}  // namespace orvante
