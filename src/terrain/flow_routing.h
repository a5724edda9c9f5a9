// Flow routing on an elevation model: depressions filled by the priority flood with an
// epsilon gradient (Barnes, Lehman & Mulla 2014, Computers & Geosciences 62: 117-127), flow
// directions by the steepest descent to one of eight neighbours (D8; O'Callaghan & Mark 1984,
// Computer Vision, Graphics and Image Processing 28: 323-344), and flow accumulation.
#pragma once

#include <vector>

#include "terrain/grid.h"

namespace orvante::terrain {

struct TFlowRouting {
  std::vector<double> Filled;     // [m] elevations without depressions, every cell draining
  std::vector<int> Downstream;    // the cell each valid cell drains into; NoCell: off the grid
  std::vector<int> Accumulation;  // cells draining through each cell, itself included
};

// Fills, routes and accumulates over the valid cells of dem. Cells on the grid's edge or next
// to a cell without data drain off the grid when no neighbour is lower.
TFlowRouting RouteFlow(const TDem& dem);

// [m/m] the drop from cell to its downstream cell on the unfilled elevations over the distance
// between their centres, not below 0; 0 for a cell draining off the grid.
double CellSlope(const TDem& dem, const TFlowRouting& routing, int cell);

// The cells whose flow passes through outlet, the outlet first, each after its downstream cell.
std::vector<int> UpstreamCells(const TGridFrame& frame, const TFlowRouting& routing, int outlet);

// The valid cell of largest accumulation whose centre lies within radius [m] of (x, y), the
// nearest one among equals. Raises EInOutError when (x, y) lies outside the grid or no valid
// cell is within the radius.
int SnapOutlet(const TDem& dem, const TFlowRouting& routing, double x, double y, double radius);

}  // namespace orvante::terrain
