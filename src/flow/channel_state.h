// State record of the channel routing; its flow areas also serve the plane solver.
#pragma once

#include "base/checked_array.h"

namespace orvante {

struct TChannelState {
  TNodeArray<double> a1;  // [m^2] flow area at the start of the step
  TNodeArray<double> a2;  // [m^2] flow area at the end of the step
};

// The water balance of the channel being computed [m^3], summed over its steps.
struct TChannelBalance {
  double UpperVolume = 0.0;    // in at the head
  double LateralVolume = 0.0;  // in from the side planes
  double OutflowVolume = 0.0;  // out at the outlet
  double Storage = 0.0;        // on the channel after the last step
  double Error = 0.0;          // [%] of the inflow not accounted for
};

}  // namespace orvante
