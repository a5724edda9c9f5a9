// The erosion record: per-node sediment state shared by the plane, channel and sediment
// procedures. The previous-step arrays are [node][flow class]: class 1 is sheet flow (a plane
// without rills, or the interrill strip), class 2 rill or channel flow.
#pragma once

#include "base/checked_array.h"
#include "erosion/process_rates.h"

namespace orvante {

using TNodeClassTable = TCheckedTable<double, 0, MaxNodeIndex, 0, 2>;

struct TErosionState {
  TNodeArray<double> spow;    // stream power per node, set by the element procedure
  TNodeArray<double> cmx;     // [m^3/m^3] transport-capacity concentration of this step
  TNodeArray<double> CT;      // [m^3/m^3] concentration at the new time level
  TNodeArray<double> SEDIN;   // lateral sediment input of this step per unit path length
  TNodeArray<double> DZ;      // [m] bed lowering of this step (positive = erosion)
  TNodeArray<double> DINET;   // [m] accumulated bed change of the sheet flow
  TNodeArray<double> DRLNET;  // [m] accumulated bed change of the rill or channel
  double STORI = 0.0;         // [m^3 per m] suspended sediment of the sheet flow
  double STORR = 0.0;         // [m^3] suspended sediment of the rill or channel
  TNodeClassTable EOLD;       // net exchange of the previous step
  TNodeClassTable SEDINOLD;   // lateral input of the previous step
  TNodeClassTable COLD;       // [m^3/m^3] concentration of the previous step
  TNodeClassTable CMXOLD;     // [m^3/m^3] transport capacity of the previous step
  // The truncated median diameter of very shallow flow, tabulated for the current element's
  // particle-size distribution.
  TTruncatedMedianTable ShallowFlowMedian;
};

}  // namespace orvante
