// What the desktop program shows of a finished run, without a toolkit: the end-of-run summary
// (what the command line prints: the outcome, the catchment water balance in mm and the
// sediment yield at the outlet; after an anomaly the log's error lines) and one results row
// per computed element for the results table and the catchment diagram. Everything is taken
// from the run's result in memory; no output file is read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/model_run.h"

namespace orvante {

// The summary lines of a run: for a normal run what `orvante run` prints (the closing text,
// where the outputs are, the water balance, the sediment the concentration cap removed) and
// the outlet's sediment yield; after an anomaly the closing text, where the
// log is and its error lines; after a stop request what was kept.
std::vector<std::string> RunSummaryLines(const TRunResult& result,
                                         const std::filesystem::path& outputDir);

// One computed element as the results table shows it.
struct TElementRow {
  int ElementNo = 0;
  TElementKind Kind = TElementKind::Plane;
  double Area = 0.0;           // [m^2] contributing area
  double RunoffDepth = 0.0;    // [mm] runoff volume over the contributing area
  double PeakDischarge = 0.0;  // [m^3/min] largest outlet discharge of the hydrograph
  double PeakTime = 0.0;       // [min] time of that discharge
  double SedimentYield = 0.0;  // [t/ha] sediment leaving the element per contributing area
  double BalanceError = 0.0;   // [%] the element's water balance error
};

// One row per computed element, in file order (the last one is the outlet).
std::vector<TElementRow> ElementRows(const TRunResult& result);

}  // namespace orvante
