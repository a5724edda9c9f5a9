// The abstraction of a delineated catchment into the planes and channels of the catchment
// file. The channel network is every cell whose contributing area reaches the threshold; each
// channel segment between junctions becomes a channel element, the cells draining into it from
// its left and from its right become a left and a right plane, and the cells draining into the
// top of a first-order channel from behind its head become a head plane. A side plane's width
// is the channel's length and its length its area over that width; a head plane's length is
// its longest flow path to the channel's head and its width its area over that length.
#pragma once

#include <cstdint>
#include <vector>

#include "data/catchment.h"
#include "terrain/flow_routing.h"
#include "terrain/grid.h"

namespace orvante::terrain {

// [m/m] the least slope of a plane or channel: flatter terrain is given this slope, since the
// model divides by it.
inline constexpr double MinimumSlope = 0.001;

struct TAbstractElement {
  std::int32_t Number = 0;  // 1.. in computation order: contributors first
  TElementKind Kind = TElementKind::Plane;
  std::vector<int> Cells;  // a plane's cells; a channel's cells from its head down
  double Area = 0.0;       // [m^2] of a plane's cells (a channel: of its cells)
  double Length = 0.0;     // [m] plane: Area / Width; channel: along its cells
  double Width = 0.0;      // [m] plane: the length of the channel it drains into
  double Slope = 0.0;      // [m/m] plane: mean D8 cell slope; channel: drop over length
  std::int32_t UpperPlane = 0;
  std::int32_t RightPlane = 0;
  std::int32_t LeftPlane = 0;
  std::int32_t UpperChannel1 = 0;
  std::int32_t UpperChannel2 = 0;
  int DownstreamCell = NoCell;  // a channel's first cell below its last one; NoCell: none
};

struct TAbstraction {
  int Outlet = NoCell;
  double CatchmentArea = 0.0;              // [m^2] cells draining through the outlet
  double Threshold = 0.0;                  // [m^2] contributing area at which a channel starts
  std::vector<TAbstractElement> Elements;  // in number order; the last one is the outlet
  // [m^2] area of the catchment in no plane (the channel cells): it reaches the outlet only as
  // rain on the channels' surface.
  double LostArea() const;
  double ChannelLength() const;  // [m] sum over the channels
};

// Abstracts the catchment draining through outlet. threshold [m^2]: the contributing area
// of a channel cell; above the catchment's area, the catchment is one plane whose length is
// its longest flow path and whose width is its area over that length.
TAbstraction AbstractCatchment(const TDem& dem, const TFlowRouting& routing, int outlet,
                               double threshold);

}  // namespace orvante::terrain
