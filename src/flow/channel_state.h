// State record of the channel routing; its flow areas also serve the plane solver.
#pragma once

#include "base/checked_array.h"
#include "flow/channel_geometry.h"

namespace orvante {

// Thresholds of the channel procedures: what a value at or beyond each means.
inline constexpr double ImperviousBed = 1e-8;       // [m/s] SatConductivitySI below: no water
inline constexpr double StartInfiltrated = 1e-10;   // [m] a bed that takes water starts from it
inline constexpr double NoChannelLength = 1e-8;     // [m] shorter: passes its inflow through
inline constexpr double NoDischarge = 1e-8;         // [m^3/s, or m^2/s per metre] less is no inflow
inline constexpr double NoBottomWidth = 1e-8;       // [m] BottomRatio at or below: triangular
inline constexpr double SmallestHeadArea = 0.0001;  // [m^2] a head area below it is 0
inline constexpr double FirstHeadArea = 0.001;      // [m^2] root finder's start from a dry head

struct TChannelState {
  TNodeArray<double> a1;  // [m^2] flow area at the start of the step
  TNodeArray<double> a2;  // [m^2] flow area at the end of the step
};

// What every node of one channel routing step reads.
struct TChannelStepInputs {
  double ql = 0.0;            // [m^2/s] lateral inflow per unit length, mean of the step's ends
  double Kc = 0.0;            // [m/s] saturated conductivity of the bed
  double B = 0.0;             // [m] capillary storage of the bed's infiltration law
  bool infiltrating = false;  // the bed takes water (Kc at least ImperviousBed)
  TChannelSection c;          // the section as the step starts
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
