// A raster on the cells of a digital elevation model: rows from the top (north) down, columns
// from the left (west), in a projected coordinate system in metres. Cell (row, col) has the
// index row * Cols + col in every per-cell vector of the terrain code.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace orvante::terrain {

// The eight neighbours (D8), row and column steps, clockwise from north.
inline constexpr std::array<int, 8> NeighbourRow{-1, -1, 0, 1, 1, 1, 0, -1};
inline constexpr std::array<int, 8> NeighbourCol{0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int NoCell = -1;

struct TGridFrame {
  int Rows = 0;
  int Cols = 0;
  double CellSize = 0.0;  // [m] side of a square cell
  double Left = 0.0;      // [m] easting of the left edge
  double Top = 0.0;       // [m] northing of the top edge
  std::string CrsWkt;     // the coordinate system as WKT; empty when the file has none

  int CellCount() const { return Rows * Cols; }
  int Row(int cell) const { return cell / Cols; }
  int Col(int cell) const { return cell % Cols; }
  // [m] easting and northing of a cell centre.
  double X(int cell) const { return Left + (Col(cell) + 0.5) * CellSize; }
  double Y(int cell) const { return Top - (Row(cell) + 0.5) * CellSize; }
  // The neighbour of cell in direction k (0..7), or NoCell off the grid.
  int Neighbour(int cell, int k) const {
    const int r = Row(cell) + NeighbourRow[k];
    const int c = Col(cell) + NeighbourCol[k];
    return (r < 0 || r >= Rows || c < 0 || c >= Cols) ? NoCell : r * Cols + c;
  }
  // [m] distance between the centres of two neighbouring cells (one cell or a diagonal).
  double StepLength(int from, int to) const;
};

// An elevation model: the frame and one elevation per cell [m]; Valid is false for cells
// without data (outside the surveyed area).
struct TDem {
  TGridFrame Frame;
  std::vector<double> Elevation;
  std::vector<bool> Valid;
};

}  // namespace orvante::terrain
