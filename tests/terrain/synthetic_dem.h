// Elevation models of known shape for the terrain tests, in memory and as ASCII grid files.
#pragma once

#include <functional>
#include <sstream>
#include <string>

#include "terrain/grid.h"

namespace orvante::testing {

// A rows x cols grid of cell [m] cells, its lower-left corner at (500000, 4000000), the
// elevation of each cell z(row, col).
inline terrain::TDem MakeDem(int rows, int cols, double cell,
                             const std::function<double(int, int)>& z) {
  terrain::TDem dem;
  dem.Frame.Rows = rows;
  dem.Frame.Cols = cols;
  dem.Frame.CellSize = cell;
  dem.Frame.Left = 500000.0;
  dem.Frame.Top = 4000000.0 + rows * cell;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      dem.Elevation.push_back(z(r, c));
      dem.Valid.push_back(true);
    }
  }
  return dem;
}

// The ASCII grid text of dem; each value from value(cell) (the elevation by default).
inline std::string AsciiGrid(const terrain::TDem& dem,
                             const std::function<std::string(int)>& value = {}) {
  const terrain::TGridFrame& f = dem.Frame;
  std::ostringstream text;
  text.precision(17);
  text << "ncols " << f.Cols << "\nnrows " << f.Rows << "\nxllcorner " << f.Left << "\nyllcorner "
       << f.Top - f.Rows * f.CellSize << "\ncellsize " << f.CellSize << "\nNODATA_value -9999\n";
  for (int cell = 0; cell < f.CellCount(); ++cell) {
    if (value) {
      text << value(cell);
    } else {
      text << (dem.Valid[cell] ? dem.Elevation[cell] : -9999.0);
    }
    text << (f.Col(cell) + 1 == f.Cols ? "\n" : " ");
  }
  return text.str();
}

// The V-shaped valley of the V-catchment benchmark on 20 m cells: two 800 m hillslopes of
// slope 0.05 falling to a channel of 1000 m and slope 0.02 in column 40 that leaves the grid
// at the bottom edge (50 rows, 81 columns).
constexpr int VRows = 50;
constexpr int VCols = 81;
constexpr double VCell = 20.0;
constexpr double VSideSlope = 0.05;
constexpr double VChannelSlope = 0.02;
inline terrain::TDem VValley() {
  return MakeDem(VRows, VCols, VCell, [](int r, int c) {
    return 100.0 + VChannelSlope * (VRows - 1 - r) * VCell + VSideSlope * std::abs(c - 40) * VCell;
  });
}

}  // namespace orvante::testing
