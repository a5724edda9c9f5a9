#include "terrain/abstraction.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace orvante::terrain {

namespace {

enum TSide { Head = 0, Right = 1, Left = 2 };

struct TSegment {
  std::vector<int> Cells;                      // head first
  std::vector<int> UpstreamSegments;           // segments ending in a cell draining into the head
  std::array<std::vector<int>, 3> PlaneCells;  // by TSide
};

// The catchment as the per-cell facts the abstraction needs.
struct TNetwork {
  const TDem& Dem;
  const TFlowRouting& Routing;
  int Outlet;
  std::vector<int> Cells;            // catchment cells, each after its downstream cell
  std::vector<bool> Channel;         // per grid cell
  std::vector<int> SegmentOf;        // per grid cell, -1 outside the network
  std::vector<double> FlowDistance;  // [m] per plane cell: along its flow path to the channel
  std::vector<TSegment> Segments;
};

const TGridFrame& Frame(const TNetwork& net) {
  return net.Dem.Frame;
}

// Channel cells draining directly into cell.
std::vector<int> UpstreamChannelCells(const TNetwork& net, int cell) {
  std::vector<int> cells;
  for (int k = 0; k < 8; ++k) {
    const int n = Frame(net).Neighbour(cell, k);
    if (n != NoCell && net.Channel[n] && net.Routing.Downstream[n] == cell) cells.push_back(n);
  }
  return cells;
}

// Splits the channel cells into segments between sources, junctions and the outlet.
void BuildSegments(TNetwork& net) {
  net.SegmentOf.assign(Frame(net).CellCount(), -1);
  for (const int start : net.Cells) {
    if (!net.Channel[start] || UpstreamChannelCells(net, start).size() == 1) continue;
    TSegment segment;
    int cell = start;
    while (true) {
      net.SegmentOf[cell] = static_cast<int>(net.Segments.size());
      segment.Cells.push_back(cell);
      const int next = net.Routing.Downstream[cell];
      if (cell == net.Outlet || next == NoCell || UpstreamChannelCells(net, next).size() != 1) {
        break;
      }
      cell = next;
    }
    net.Segments.push_back(std::move(segment));
  }
  for (TSegment& segment : net.Segments) {
    for (const int up : UpstreamChannelCells(net, segment.Cells.front())) {
      segment.UpstreamSegments.push_back(net.SegmentOf[up]);
    }
  }
}

// The direction of flow through channel cell: from the channel cell above it (the one of
// largest accumulation at a junction; the cell itself at a source) to the cell below it.
std::array<double, 2> FlowVector(const TNetwork& net, int cell) {
  const TGridFrame& frame = Frame(net);
  int above = cell;
  for (const int up : UpstreamChannelCells(net, cell)) {
    if (above == cell || net.Routing.Accumulation[up] > net.Routing.Accumulation[above]) above = up;
  }
  const int below = net.Routing.Downstream[cell] == NoCell ? cell : net.Routing.Downstream[cell];
  if (above == below) return {0.0, -1.0};
  return {frame.X(below) - frame.X(above), frame.Y(below) - frame.Y(above)};
}

// The side of the channel cell `channel` from which the cell `entry` drains into it.
TSide SideOf(const TNetwork& net, int entry, int channel) {
  const TGridFrame& frame = Frame(net);
  const auto d = FlowVector(net, channel);
  const double vx = frame.X(entry) - frame.X(channel);
  const double vy = frame.Y(entry) - frame.Y(channel);
  const bool source = UpstreamChannelCells(net, channel).empty();
  if (source && d[0] * vx + d[1] * vy < 0.0) return Head;
  return d[0] * vy - d[1] * vx > 0.0 ? Left : Right;
}

// Gives every other catchment cell to the plane of the channel cell its flow reaches first.
void AssignPlanes(TNetwork& net) {
  std::vector<int> plane(Frame(net).CellCount(), -1);  // segment * 3 + side
  net.FlowDistance.assign(Frame(net).CellCount(), 0.0);
  for (const int cell : net.Cells) {
    if (net.Channel[cell]) continue;
    const int next = net.Routing.Downstream[cell];
    net.FlowDistance[cell] =
        Frame(net).StepLength(cell, next) + (net.Channel[next] ? 0.0 : net.FlowDistance[next]);
    plane[cell] =
        net.Channel[next] ? net.SegmentOf[next] * 3 + SideOf(net, cell, next) : plane[next];
    net.Segments[plane[cell] / 3].PlaneCells[plane[cell] % 3].push_back(cell);
  }
}

double MeanSlope(const TNetwork& net, const std::vector<int>& cells) {
  double sum = 0.0;
  int count = 0;
  for (const int cell : cells) {
    if (net.Routing.Downstream[cell] == NoCell) continue;
    sum += CellSlope(net.Dem, net.Routing, cell);
    ++count;
  }
  return count == 0 ? MinimumSlope : std::max(MinimumSlope, sum / count);
}

// A channel element for segment: length along its cells (the last cell's step off the grid
// counted as one cell), slope from the drop between its first cell and the cell below its
// last one (its last one at the grid's border) over the path between their centres.
TAbstractElement ChannelElement(const TNetwork& net, const TSegment& segment) {
  const TGridFrame& frame = Frame(net);
  TAbstractElement channel;
  channel.Kind = TElementKind::Channel;
  channel.Cells = segment.Cells;
  channel.Area = static_cast<double>(segment.Cells.size()) * frame.CellSize * frame.CellSize;
  std::vector<int> path = segment.Cells;
  const int below = net.Routing.Downstream[segment.Cells.back()];
  channel.DownstreamCell = below;
  if (below != NoCell) path.push_back(below);
  for (const int cell : segment.Cells) {
    const int next = net.Routing.Downstream[cell];
    channel.Length += next == NoCell ? frame.CellSize : frame.StepLength(cell, next);
  }
  double distance = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) distance += frame.StepLength(path[i - 1], path[i]);
  const double drop = net.Dem.Elevation[path.front()] - net.Dem.Elevation[path.back()];
  channel.Slope = distance > 0.0 ? std::max(MinimumSlope, drop / distance) : MinimumSlope;
  return channel;
}

TAbstractElement PlaneElement(const TNetwork& net, std::vector<int> cells, double width) {
  const TGridFrame& frame = Frame(net);
  TAbstractElement plane;
  plane.Area = static_cast<double>(cells.size()) * frame.CellSize * frame.CellSize;
  plane.Width = width;
  plane.Length = plane.Area / width;
  plane.Slope = MeanSlope(net, cells);
  plane.Cells = std::move(cells);
  return plane;
}

// A head plane: length its longest flow path to the channel's head, width area / length.
TAbstractElement HeadPlane(const TNetwork& net, const std::vector<int>& cells) {
  double longest = 0.0;
  for (const int cell : cells) longest = std::max(longest, net.FlowDistance[cell]);
  const double area = static_cast<double>(cells.size()) * Frame(net).CellSize * Frame(net).CellSize;
  TAbstractElement plane = PlaneElement(net, cells, area / longest);
  plane.Length = longest;
  return plane;
}

// The catchment as one plane: length the longest flow path to the outlet's far edge.
TAbstractElement WholePlane(const TNetwork& net) {
  const TGridFrame& frame = Frame(net);
  std::vector<double> distance(frame.CellCount(), 0.0);
  double longest = 0.0;
  for (const int cell : net.Cells) {
    const int next = net.Routing.Downstream[cell];
    const double step = next == NoCell ? frame.CellSize : frame.StepLength(cell, next);
    distance[cell] = step + (cell == net.Outlet ? 0.0 : distance[next]);
    longest = std::max(longest, distance[cell]);
  }
  const double area = static_cast<double>(net.Cells.size()) * frame.CellSize * frame.CellSize;
  TAbstractElement plane = PlaneElement(net, net.Cells, area / longest);
  plane.Length = longest;
  return plane;
}

std::int32_t Add(std::vector<TAbstractElement>& elements, TAbstractElement element) {
  element.Number = static_cast<std::int32_t>(elements.size()) + 1;
  elements.push_back(std::move(element));
  return elements.back().Number;
}

// Numbers the segments' elements, every segment after those draining into it (a segment's
// last cell has a larger accumulation than any segment upstream of it): head, right and left
// plane, then the channel. Three or more channels meeting in one cell are joined in pairs
// by channels of length 0, which pass their inflow on unchanged.
std::vector<TAbstractElement> NumberElements(const TNetwork& net) {
  std::vector<int> order(net.Segments.size());
  std::iota(order.begin(), order.end(), 0);
  const auto endAccumulation = [&](int s) {
    return net.Routing.Accumulation[net.Segments[s].Cells.back()];
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return endAccumulation(a) < endAccumulation(b); });
  std::vector<TAbstractElement> elements;
  std::vector<std::int32_t> channelNumber(net.Segments.size(), 0);
  for (const int s : order) {
    const TSegment& segment = net.Segments[s];
    TAbstractElement channel = ChannelElement(net, segment);
    std::array<std::int32_t, 3> planes{};
    for (const TSide side : {Head, Right, Left}) {
      const std::vector<int>& cells = segment.PlaneCells[side];
      if (cells.empty()) continue;
      planes[side] = Add(elements, side == Head ? HeadPlane(net, cells)
                                                : PlaneElement(net, cells, channel.Length));
    }
    std::vector<std::int32_t> upper;
    for (const int up : segment.UpstreamSegments) upper.push_back(channelNumber[up]);
    while (upper.size() > 2) {
      TAbstractElement junction;
      junction.Kind = TElementKind::Channel;
      junction.Slope = channel.Slope;
      junction.UpperChannel1 = upper[0];
      junction.UpperChannel2 = upper[1];
      upper.erase(upper.begin(), upper.begin() + 2);
      upper.insert(upper.begin(), Add(elements, std::move(junction)));
    }
    channel.UpperPlane = planes[Head];
    channel.RightPlane = planes[Right];
    channel.LeftPlane = planes[Left];
    channel.UpperChannel1 = upper.empty() ? 0 : upper[0];
    channel.UpperChannel2 = upper.size() < 2 ? 0 : upper[1];
    channelNumber[s] = Add(elements, std::move(channel));
  }
  return elements;
}

}  // namespace

double TAbstraction::LostArea() const {
  double planes = 0.0;
  for (const TAbstractElement& element : Elements) {
    if (element.Kind == TElementKind::Plane) planes += element.Area;
  }
  return CatchmentArea - planes;
}

double TAbstraction::ChannelLength() const {
  double length = 0.0;
  for (const TAbstractElement& element : Elements) {
    if (element.Kind == TElementKind::Channel) length += element.Length;
  }
  return length;
}

TAbstraction AbstractCatchment(const TDem& dem, const TFlowRouting& routing, int outlet,
                               double threshold) {
  TNetwork net{dem, routing, outlet, UpstreamCells(dem.Frame, routing, outlet), {}, {}, {}, {}};
  const double cellArea = dem.Frame.CellSize * dem.Frame.CellSize;
  net.Channel.assign(dem.Frame.CellCount(), false);
  for (const int cell : net.Cells) {
    net.Channel[cell] = routing.Accumulation[cell] * cellArea >= threshold;
  }
  TAbstraction result;
  result.Outlet = outlet;
  result.Threshold = threshold;
  result.CatchmentArea = static_cast<double>(net.Cells.size()) * cellArea;
  if (!net.Channel[outlet]) {
    TAbstractElement plane = WholePlane(net);
    plane.Number = 1;
    result.Elements.push_back(std::move(plane));
    return result;
  }
  BuildSegments(net);
  AssignPlanes(net);
  result.Elements = NumberElements(net);
  return result;
}

}  // namespace orvante::terrain
