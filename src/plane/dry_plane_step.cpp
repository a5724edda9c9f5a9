// Dry plane steps that repeat the sediment sweep of the dry step before them.
//
// After the rain a plane is often dry for most of the event: no water on its main path at
// either time level, no inflow at its top, and the rain (if any) all taken by the soil. Its
// step then routes nothing, and the sediment sweep of such a step reads a dry state: zero
// flow areas and velocities, zero net input, zero stream power where the stream power
// follows the flow, and the bed it leaves unchanged. Once the step before was dry as well,
// the sweep writes the very values that the sweep of the step before wrote (the dry state
// is its fixed point), as long as what it reads from outside that state is the same: the
// outlet concentration of the step before, the settling velocity, and the splash of its rain
// interval (TDrySweepInputs). Such a step keeps the last sweep's values instead of computing
// them again; everything else of the step (infiltration, depression storage, the net input,
// the outlet series, the water and sediment balance, the rill adjustment) is computed as in
// any step. Only two things change between two dry sweeps without the sweep: the splash's
// rain interval moves on with the time, and the top node's concentration, which every step
// clears before its sweep, is set back to the one the sweep left there.
//
// A plane with a routed interrill strip never repeats a sweep: the strip's sweep shares the
// node arrays with the sweep of the main path. Units as in the plane's time step.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "sim/simulation.h"

namespace orvante {

namespace msg = orvante2007messages;

namespace {

// True when a and b hold the same bits (so 0 and -0 differ).
bool SameBits(const TDrySweepInputs& a, const TDrySweepInputs& b) {
  using TBits = std::array<std::uint64_t, sizeof(TDrySweepInputs) / sizeof(std::uint64_t)>;
  static_assert(sizeof(TBits) == sizeof(TDrySweepInputs));
  return std::bit_cast<TBits>(a) == std::bit_cast<TBits>(b);
}

}  // namespace

// Reads the plane's outlet concentration of the step before, VSET, the interval tables at
// RainInterval and ERODEFF: the inputs of a dry sweep in this step (see TDrySweepInputs).
TDrySweepInputs TSimulationOrvante2007::DrySweepInputs() const {
  TDrySweepInputs in;
  in.Concentration = Plane1.PreviousConcentration;
  in.SettlingVelocity = VSET;
  in.Interval = IntervalTable[RainInterval];
  in.Energy = EnergyTable[RainInterval];
  in.Erodibility = in.Interval.IntervalIntensity == 0.0 ? 0.0 : ERODEFF;
  return in;
}

// True when this step, dry (no water, inflow or net input on the main path) after a dry
// step, repeats the kept dry sweep: then it moves the splash's rain interval on (code 1018,
// the splash procedure called on no nodes) and sets Erosn.CT[1] back to the top node's
// concentration of the sweep, as the sweep would. False otherwise, with RainInterval as it
// was, and when the run has stopped.
bool TSimulationOrvante2007::RepeatsDrySweep(bool dry) {
  const TPlaneRecord& p = Plane1;
  if (!SkipRepeatedDrySweeps || !dry || !p.PreviousStepDry || !p.DrySweepKept ||
      InterrillRouting == 1) {
    return false;
  }
  const int interval = RainInterval;
  const int kind = p.HasRills;
  Guarded(
      [&] {
        return "SplashDetachment(" + FormatInteger(CurrentElement.ElementNo) + ",0," +
               FormatInteger(kind) + ")";
      },
      ecSplashDetachment, msg::applicationterminated,
      [&] { SplashDetachment(0, kind, p.PreviousConcentration); });
  if (StopFlag) return false;
  if (!SameBits(DrySweepInputs(), p.DrySweep)) {
    RainInterval = interval;
    return false;
  }
  const int flowClass = std::min(kind + 1, 2);  // the sweep's class of the previous-step arrays
  Erosn.CT[1] = Erosn.COLD[1][flowClass];
  ++RepeatedDrySweeps;
  return true;
}

// After a computed sweep of the main path: a dry step after a dry step keeps the inputs
// of its sweep for the steps after it; any other step drops what was kept.
void TSimulationOrvante2007::KeepDrySweepInputs(bool dry) {
  TPlaneRecord& p = Plane1;
  p.DrySweepKept = dry && p.PreviousStepDry && InterrillRouting != 1;
  if (p.DrySweepKept) p.DrySweep = DrySweepInputs();
}

}  // namespace orvante
