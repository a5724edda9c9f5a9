/*
 * Derives drainage from an elevation model. RouteFlow fills depressions, points cells to their
 * steepest lower neighbour and counts the cells draining through each, every step working on the
 * result of the one before. The vectors share the grid's cell index, and NoCell marks a missing
 * neighbour or downstream cell. As links lead to strictly lower filled cells, they cannot form a
 * loop; Accumulate needs that to complete its totals and UpstreamCells needs it to finish.
 * SnapOutlet and CellSlope read the finished routing.
 */
#include "terrain/flow_routing.h"

#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

#include "base/errors.h"
#include "base/number_format.h"

namespace orvante::terrain {

namespace {

// A cell on the grid's edge or beside a cell without data: where water can leave the grid.
bool IsBorderCell(const TDem& dem, int cell) {
  for (int k = 0; k < 8; ++k) {
    const int n = dem.Frame.Neighbour(cell, k);
    if (n == NoCell || !dem.Valid[n]) return true;
  }
  return false;
}

// Priority-Flood+epsilon: floods inward from the border cells in order of elevation; a cell
// reached from a higher one is raised to the next representable value above it, so that flats
// and filled depressions keep a strictly falling path to the border.
std::vector<double> FillDepressions(const TDem& dem) {
  const TGridFrame& frame = dem.Frame;
  std::vector<double> z = dem.Elevation;
  std::vector<bool> closed(frame.CellCount(), false);
  using TEntry = std::pair<double, int>;
  std::priority_queue<TEntry, std::vector<TEntry>, std::greater<>> open;
  std::queue<int> pit;
  for (int cell = 0; cell < frame.CellCount(); ++cell) {
    if (dem.Valid[cell] && IsBorderCell(dem, cell)) {
      open.emplace(z[cell], cell);
      closed[cell] = true;
    }
  }
  while (!open.empty() || !pit.empty()) {
    int cell = 0;
    if (!pit.empty()) {
      cell = pit.front();
      pit.pop();
    } else {
      cell = open.top().second;
      open.pop();
    }
    for (int k = 0; k < 8; ++k) {
      const int n = frame.Neighbour(cell, k);
      if (n == NoCell || !dem.Valid[n] || closed[n]) continue;
      // Closed when queued, not when taken out, so a cell enters a queue once and is raised at
      // most once.
      closed[n] = true;
      const double raised = std::nextafter(z[cell], std::numeric_limits<double>::infinity());
      if (z[n] <= raised) {
        // A cell at 95 reached from one at 100 ends about 1.4e-14 above 100.
        z[n] = raised;
        pit.push(n);
      } else {
        open.emplace(z[n], n);
      }
    }
  }
  return z;
}

// D8: each valid cell drains to the neighbour of steepest descent on the filled elevations.
std::vector<int> FlowDirections(const TDem& dem, const std::vector<double>& z) {
  const TGridFrame& frame = dem.Frame;
  std::vector<int> down(frame.CellCount(), NoCell);
  for (int cell = 0; cell < frame.CellCount(); ++cell) {
    if (!dem.Valid[cell]) continue;
    double steepest = 0.0;
    for (int k = 0; k < 8; ++k) {
      const int n = frame.Neighbour(cell, k);
      if (n == NoCell || !dem.Valid[n]) continue;
      // Dividing by the distance matters on diagonals: with 10 m cells a drop of 1.2 m across a
      // corner gives 0.085, less than the 0.1 of a 1 m drop straight on.
      const double slope = (z[cell] - z[n]) / frame.StepLength(cell, n);
      // Equal slopes keep the neighbour met first; level or rising ones do not pass, which leaves
      // NoCell.
      if (slope > steepest) {
        steepest = slope;
        down[cell] = n;
      }
    }
  }
  return down;
}

// Cells draining through each cell, counted from the sources down (Kahn's order).
std::vector<int> Accumulate(const TDem& dem, const std::vector<int>& down) {
  const int count = dem.Frame.CellCount();
  std::vector<int> inflows(count, 0);
  for (int cell = 0; cell < count; ++cell) {
    if (dem.Valid[cell] && down[cell] != NoCell) ++inflows[down[cell]];
  }
  std::vector<int> accumulation(count, 0);
  std::queue<int> ready;
  for (int cell = 0; cell < count; ++cell) {
    if (dem.Valid[cell]) accumulation[cell] = 1;
    if (dem.Valid[cell] && inflows[cell] == 0) ready.push(cell);
  }
  while (!ready.empty()) {
    const int cell = ready.front();
    ready.pop();
    const int next = down[cell];
    if (next == NoCell) continue;
    accumulation[next] += accumulation[cell];
    // A cell is queued once its last inflow has been added, so it passes on a complete total: two
    // sources draining into one cell, and that into a fourth, give 1, 1, 3 and 4.
    if (--inflows[next] == 0) ready.push(next);
  }
  return accumulation;
}

}  // namespace

double TGridFrame::StepLength(int from, int to) const {
  const bool diagonal = Row(from) != Row(to) && Col(from) != Col(to);
  return diagonal ? CellSize * std::sqrt(2.0) : CellSize;
}

TFlowRouting RouteFlow(const TDem& dem) {
  TFlowRouting routing;
  routing.Filled = FillDepressions(dem);
  routing.Downstream = FlowDirections(dem, routing.Filled);
  routing.Accumulation = Accumulate(dem, routing.Downstream);
  return routing;
}

double CellSlope(const TDem& dem, const TFlowRouting& routing, int cell) {
  const int next = routing.Downstream[cell];
  if (next == NoCell) return 0.0;
  // Uses the original elevations, unlike the routing. Inside a filled depression water may climb
  // on them, from 95 to 98 for instance, and max turns that into 0.
  const double drop = dem.Elevation[cell] - dem.Elevation[next];
  return std::max(0.0, drop / dem.Frame.StepLength(cell, next));
}

std::vector<int> UpstreamCells(const TGridFrame& frame, const TFlowRouting& routing, int outlet) {
  std::vector<int> cells{outlet};
  // The vector is queue and result in one: it grows during the loop and is read by index, as
  // push_back may move its storage. A cell has one downstream cell and so is added once.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int cell = cells[i];
    for (int k = 0; k < 8; ++k) {
      const int n = frame.Neighbour(cell, k);
      if (n != NoCell && routing.Downstream[n] == cell) cells.push_back(n);
    }
  }
  return cells;
}

int SnapOutlet(const TDem& dem, const TFlowRouting& routing, double x, double y, double radius) {
  const TGridFrame& frame = dem.Frame;
  const double right = frame.Left + frame.Cols * frame.CellSize;
  const double bottom = frame.Top - frame.Rows * frame.CellSize;
  const std::string point = FormatGeneral(x) + "," + FormatGeneral(y);
  // Written as a negated test so that NaN coordinates, which fail these comparisons, are refused
  // too.
  if (!(x >= frame.Left && x <= right && y >= bottom && y <= frame.Top)) {
    throw EInOutError("The outlet " + point + " lies outside the elevation model, which covers " +
                      FormatGeneral(frame.Left) + " .. " + FormatGeneral(right) + " (x) and " +
                      FormatGeneral(bottom) + " .. " + FormatGeneral(frame.Top) + " (y)");
  }
  int best = NoCell;
  double bestDistance = 0.0;
  for (int cell = 0; cell < frame.CellCount(); ++cell) {
    if (!dem.Valid[cell]) continue;
    const double distance = std::hypot(frame.X(cell) - x, frame.Y(cell) - y);
    if (distance > radius) continue;
    // The largest accumulation wins before distance: within 30 m, a cell 25 m away draining 5000
    // cells beats one 5 m away draining 3. Distance settles equal counts, and the lower cell
    // number settles equal distances.
    if (best == NoCell || routing.Accumulation[cell] > routing.Accumulation[best] ||
        (routing.Accumulation[cell] == routing.Accumulation[best] && distance < bestDistance)) {
      best = cell;
      bestDistance = distance;
    }
  }
  if (best == NoCell) {
    throw EInOutError("No cell with an elevation lies within " + FormatGeneral(radius) +
                      " m of the outlet " + point + ": move the outlet or widen --snap-radius");
  }
  return best;
}

}  // namespace orvante::terrain
