// The simulated series of one element read back from the text of its hydrograph file
// (element-N-hydsed.xls: "#" comment lines, then tab-separated rows of time [min], rain [mm/h],
// infiltration [mm/h], runoff [mm/h], discharge [m^3/min], concentration [m^3/m^3] and
// sediment discharge [kg/min]). The file prints times with 2 decimals; the rows lie on the
// run's constant step t_j = j dt, so the step is reconstructed as the simplest number of
// seconds (fewest decimals) that reproduces every printed time, and the rows get the exact
// times j dt. Rows that fit no constant step keep their printed times.
#pragma once

#include <string>
#include <string_view>

#include "studies/metrics.h"

namespace orvante {

// Parses the hydrograph file text; source names it in messages. The contributing area comes
// from the header line "Contributing area: A m^2"; the particle density from the rows (the
// file's sediment discharge is 60 Q 1000 C SG), 2.65 when no row carries sediment. Raises
// EConvertError with "source:line: " for a row that is not seven numbers.
TSimulatedSeries ParseHydrographText(std::string_view text, const std::string& source);

// The full-precision hydrographs.csv of a run (a header line, then rows "element, time [min],
// catchment time, rain [mm/h], infiltration [mm/h], runoff [mm/h], discharge [m^3/s],
// concentration [m^3/m^3], sediment discharge [kg/min]"): replaces the rows of simulated (read
// from the element's hydrograph file, which keeps its contributing area) by the table's rows of
// element, with their exact times and step. Raises EConvertError with "source:line: " for a
// header or a row that is not the table's, and when the table has no row of element.
void TakeHydrographTableRows(std::string_view text, int element, const std::string& source,
                             TSimulatedSeries& simulated);

// The constant step [min] that reproduces every time of times (printed with 2 decimals, the
// first 0) as j dt; 0 when none does.
double ReconstructStep(const std::vector<double>& times);

}  // namespace orvante
