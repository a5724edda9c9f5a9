// The rows of an element's hydrograph file (element-N-hydsed.xls, tab-separated text) for the
// graph window's own chart. Each row holds the seven numbers of the file's data columns 1 to
// 7: time (min), rainfall, infiltration and runoff rates (mm/h), water discharge (m^3/min),
// sediment concentration (m^3/m^3) and sediment discharge (kg/min). Lines that start with "#"
// (the file's heading and column titles) and empty lines are skipped.
#pragma once

#include <array>
#include <filesystem>
#include <vector>

namespace orvante::gui {

using THydrographRow = std::array<double, 7>;

// Raises EInOutError when the file cannot be read and EConvertError, naming the file, the line
// and the value, for a data line that does not hold seven numbers.
std::vector<THydrographRow> ReadHydrographRows(const std::filesystem::path& file);

}  // namespace orvante::gui
