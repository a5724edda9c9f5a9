// The soil state of the plane infiltration, per node kind (1 interrill, 2 rill) and node
// (0..200). The tables live for the whole run and carry the soil state from step to step
// within a plane; the first time step of every plane initialises them.
#pragma once

#include "base/checked_array.h"

namespace orvante {

using TKindNodeTable = TCheckedTable<double, 1, 2, 0, MaxNodeIndex>;

// Values of SurfaceState, held as reals in its table.
inline constexpr double SurfaceDry = 0.0;              // no water has reached the node yet
inline constexpr double SurfaceInfiltrating = 1.0;     // all supply infiltrates
inline constexpr double SurfaceExcess = 2.0;           // supply exceeds infiltration
inline constexpr double SurfaceRedistributing = -1.0;  // supply at most the conductivity

struct TInfiltrationState {
  TKindNodeTable InfiltrationRate;        // [mm/min] infiltration rate f of the last step
  TKindNodeTable CumulativeInfiltration;  // [mm] F, reduced by redistribution
  TKindNodeTable CapillaryStorage;        // [mm] B = capillary drive x moisture deficit
  TKindNodeTable SurfaceState;            // one of the Surface* codes above
  TKindNodeTable SoilMoisture;            // [v/v] current moisture of the node
  TKindNodeTable PondingInfiltration;     // [mm] depth infiltrated before ponding
};

}  // namespace orvante
