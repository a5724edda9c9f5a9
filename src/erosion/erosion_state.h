// The erosion record: per-node sediment state shared by the plane, channel and sediment
// procedures. The previous-step arrays are [node][flow class]: class 1 is sheet flow (a plane
// without rills, or the interrill strip), class 2 rill or channel flow.
#pragma once

#include <optional>

#include "base/checked_array.h"
#include "erosion/process_rates.h"

namespace orvante {

// [m^3/m^3] The concentration the sediment continuity holds every computed node at or below.
inline constexpr double MaxConcentration = 0.3;
// [m^3/m^3] A concentration at or below this leaves the water's viscosity that of clear water.
inline constexpr double ClearWaterConcentration = 1e-8;

using TNodeClassTable = TCheckedTable<double, 0, MaxNodeIndex, 0, 2>;

struct TErosionState {
  TNodeArray<double> spow;    // stream power per node, set by the element procedure
  TNodeArray<double> cmx;     // [m^3/m^3] transport-capacity concentration of this step
  TNodeArray<double> CT;      // [m^3/m^3] concentration at the new time level
  TNodeArray<double> SEDIN;   // lateral sediment input of this step per unit path length
  TNodeArray<double> DZ;      // [m] bed lowering of this step (positive = erosion)
  TNodeArray<double> DINET;   // [m] accumulated bed change of the sheet flow
  TNodeArray<double> DRLNET;  // [m] accumulated bed change of the rill or channel
  TNodeClassTable EOLD;       // net exchange of the previous step
  TNodeClassTable SEDINOLD;   // lateral input of the previous step
  TNodeClassTable COLD;       // [m^3/m^3] concentration of the previous step
  TNodeClassTable CMXOLD;     // [m^3/m^3] transport capacity of the previous step
  // The truncated median diameter of very shallow flow, tabulated for the current element's
  // particle-size distribution.
  TTruncatedMedianTable ShallowFlowMedian;
};

// The rain of a step as splash sees it: intensities of throughfall I and leaf drip Id [mm/s]
// and their kinetic energies KEr, KEd [J/m^2/mm].
struct TSplashRain {
  double I = 0.0, Id = 0.0;
  double KEr = 0.0, KEd = 0.0;
};

// One sweep of the sediment continuity along a flow path: what the caller gives, the node
// values the sweep builds, and what a node hands to the node below it.
struct TSedimentSweep {
  const TNodeArray<double>& AH;  // [m^2] flow areas at the new time level
  const TNodeArray<double>& A1;  // [m^2] flow areas at the old time level
  double Conc = 0.0;             // [m^3/m^3] outlet concentration of the previous step
  double QLat = 0.0;             // lateral inflow rate (rills [m^2/s], sheet flow [m/s])
  double DXp = 0.0;              // [m] node spacing
  int N = 0;                     // nodes
  int Kind = 0;                  // flow kind: 0 sheet, 1 rill, 2 channel
  int Class = 1;                 // flow class of the previous-step arrays: 1 sheet, 2 rill
  TNodeArray<double> Deposit{};  // [m] deposit of the node, in bed volume
  TNodeArray<double> V2{};       // [m/s] velocity at the new time level
  TNodeArray<double> E{};        // net exchange of the node
  // Lateral sediment input of the old and new time level, the top node's inputs, the lateral
  // inflow rates of the new and old level, and the bottom width that splash falls on [m].
  double LateralOld = 0.0, LateralNew = 0.0, InOld1 = 0.0, InNew1 = 0.0;
  double qN = 0.0, qO = 0.0, Wb = 0.0;
  // The node above: areas, velocities and old concentration.
  double A2p = 0.0, A1p = 0.0, V2p = 0.0, V1p = 0.0, C1p = 0.0;
  double vs = 0.0;  // [m/s] settling velocity of the node last computed
  // Settling of the finer particles in shallow flow, set up at the first shallow node.
  std::optional<TSettlingVelocity> ShallowSettling{};
  double CapRemoved = 0.0;  // [m^3 of sediment per path] taken by the concentration cap
  double Suspended = 0.0;   // [m^3 of sediment per path] in suspension at the new time level
};

}  // namespace orvante
