// The runs of an ensemble: each member is an ordinary run of the engine on its own copy of
// the catchment with the member's sampled parameter values. What the ensemble keeps of a
// member is its outcome, its outlet summary and its outlet hydrograph; members are numbered
// by their index in the sample, so that results gathered from any number of threads or
// processes are put back in one order.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/catchment.h"
#include "data/event.h"
#include "sim/model_options.h"
#include "studies/ensemble_design.h"

namespace orvante {

// What the ensemble keeps of one member run.
struct TEnsembleRun {
  std::size_t Index = 0;       // 0-based position in the sample (run Index + 1 in the outputs)
  std::vector<double> Values;  // sampled values in design order, file units
  bool Normal = false;         // NORMALLY; false: ANOMALY
  std::string Error;           // an anomaly's first error line
  // Outlet of a normal run (0 after an anomaly).
  double RunoffVolume = 0.0;   // [m^3] water through the outlet
  double PeakDischarge = 0.0;  // [m^3/s]
  double PeakTime = 0.0;       // [min] first time of the peak
  double SedimentYield = 0.0;  // [kg] sediment through the outlet
  double BalanceError = 0.0;   // [%] catchment water balance error
  // Outlet hydrograph of a normal run, one value per output time.
  std::vector<double> Times;              // [min]
  std::vector<double> Discharge;          // [m^3/s]
  std::vector<double> SedimentDischarge;  // [kg/min]
};

// Everything the members of one ensemble share (read only during the runs).
struct TEnsembleSetup {
  const TCatchment* Catchment = nullptr;
  const TEvent* Event = nullptr;
  const TEnsembleDesign* Design = nullptr;
  std::vector<std::vector<double>> Values;  // [run][parameter], from SampleDesign
  // Empty: the members write no file. Otherwise each member writes its log and hydrograph
  // files into RunsDirectory / RunFolderName(index, runs).
  std::filesystem::path RunsDirectory;
  const std::atomic<bool>* StopRequested = nullptr;  // ends the members at the next step
  TModelOptions Model;  // the options of every member (InputCheck is the caller's)
};

// "run-0042" for index 41: the run number with as many digits as the largest one needs.
std::string RunFolderName(std::size_t index, std::size_t runs);

// Runs member index of the setup. None when the run was stopped by the stop request (a
// stopped member is not a result: it is run again when the ensemble resumes). Raises
// EInOutError when the member's folder cannot be created.
std::optional<TEnsembleRun> RunMember(const TEnsembleSetup& setup, std::size_t index);

// Runs the listed members on up to `threads` threads. done receives each completed member
// (stopped ones excluded), one call at a time, in the order they complete; once the stop
// request is set, no further member starts.
void RunMembers(const TEnsembleSetup& setup, const std::vector<std::size_t>& indices, int threads,
                const std::function<void(TEnsembleRun&&)>& done);

// One member as a line of text (no line end) that DecodeRun reads back exactly: numbers in
// their shortest round-trip form, fields separated by tabs. The journal of an ensemble and
// the transfer between processes use it.
std::string EncodeRun(const TEnsembleRun& run);
// Raises EOrvanteError when line is not an encoded member with parameterCount values.
TEnsembleRun DecodeRun(std::string_view line, std::size_t parameterCount);

}  // namespace orvante
