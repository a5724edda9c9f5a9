// The one entry point of the engine without windows: runs a catchment and an event and returns
// what the run computed. The command line, the desktop program, the studies (comparison with
// observations, calibration, ensembles) and the Python module all run the model through it.
// A run owns all its state (no statics, no globals), so runs may go on several threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/model_options.h"
#include "sim/simulation.h"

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

struct TRunResult {
  bool Normal = false;                   // the run reached its end (NORMALLY)
  bool Stopped = false;                  // the run ended because StopRequested was set
  std::vector<std::string> LogLines;     // the log as written, without line ends
  std::vector<std::string> ErrorLines;   // after an anomaly: the log from its last error line on
  std::string StartError;                // why the run could not start, if it could not
  TWaterBalance WaterBalance;            // catchment balance (mm over the element area, %)
  std::vector<TElementResult> Elements;  // computed elements in file order; the last: outlet
  std::unique_ptr<TLogFile> Log;         // closed; kept as long as the simulation refers to it
  std::unique_ptr<TSimulationOrvante2007> Simulation;  // for the reports; null if not started
  std::filesystem::path LogPath;                       // empty when the log stayed in memory
};

// Runs catchment and event (each copied by the run) with the given options. Raises
// EInOutError when the output directory or the log file cannot be created; every error of
// the model itself ends in an ANOMALY result instead.
TRunResult RunModel(const TCatchment& catchment, const TEvent& event,
                    const TRunOptions& options = {});

// True when a line of the log tells that the run could not write one of its files (the
// engine's file writers raise "Cannot create ..." and "Cannot write ..."), as on a full disk.
bool RunFailedToWrite(const TRunResult& result);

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
