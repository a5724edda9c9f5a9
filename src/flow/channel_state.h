// State record of the channel routing; its flow areas also serve the plane solver.
#pragma once

#include "base/checked_array.h"

namespace orvante {

struct TChannelState {
  TNodeArray<double> a1;  // [m^2] flow area at the start of the step
  TNodeArray<double> a2;  // [m^2] flow area at the end of the step
};

}  // namespace orvante
