// The lines every client prints after a normal run: the catchment water balance in mm over the
// element area, and the sediment the concentration cap of the sediment continuity removed.
// `orvante run` prints them on standard output, the desktop program in its end-of-run summary.
#pragma once

#include <string>
#include <vector>

#include "sim/model_run.h"

namespace orvante {

// "Catchment water balance (mm over the element area):" and the rainfall, runoff,
// infiltration, storage [mm] and balance error [%] lines.
std::vector<std::string> WaterBalanceLines(const TWaterBalance& wb);

// The sediment the 0.3 m^3/m^3 concentration cap removed [kg]: a heading, one line per
// computed element that lost any, the total, and a warning line per element where it exceeds
// 1 % of the element's sediment yield. Nothing when the run computed no sediment.
std::vector<std::string> CapRemovedSedimentLines(const TRunResult& result);

}  // namespace orvante
