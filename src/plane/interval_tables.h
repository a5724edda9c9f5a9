// The rainfall interval tables of a run. Interception and KineticEnergy fill the records of the
// intervals of the plane being computed; SplashDetachment reads them during that plane's time
// loop. Both tables are program-wide: records beyond the intervals of the current plane keep
// what an earlier plane of the same run left there.
#pragma once

#include "base/checked_array.h"

namespace orvante {

// One rainfall interval j: the time from breakpoint j to breakpoint j + 1.
struct TIntervalRecord {
  double Intercepted = 0.0;        // [mm while Interception computes it, then m] canopy catch
  double StemFlow = 0.0;           // [mm] canopy drainage running down the stems
  double LeafDrip = 0.0;           // [mm] canopy drainage dripping from the leaves
  double Throughfall = 0.0;        // [mm] rain reaching the ground without touching the canopy
  double IntervalRain = 0.0;       // [mm] gauge rainfall of the interval
  double IntervalIntensity = 0.0;  // [mm/h] gauge rainfall intensity of the interval
};

// Kinetic energy of the rain of one interval, per millimetre of gauge rain.
struct TEnergyRecord {
  double LeafDripEnergy = 0.0;     // [J/m^2/mm]
  double ThroughfallEnergy = 0.0;  // [J/m^2/mm]
};

using TIntervalTable = TStepArray<TIntervalRecord>;
using TEnergyTable = TStepArray<TEnergyRecord>;

// Entry j of gauge g of a rainfall series, where j may be the entry after the last breakpoint.
// That entry holds 0 unless something was stored there; beyond the rows of the series it
// reads as 0.
inline double BreakpointEntry(const TGaugeSeries& series, int g, int j) {
  return j > series[g].High() ? 0.0 : series[g][j];
}

}  // namespace orvante
