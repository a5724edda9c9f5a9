// Dry plane steps that repeat the sediment sweep of the dry step before them.
//
// After the rain a plane is often dry for most of the event: no water on its main path at
// either time level, no inflow at its top, and the rain (if any) all taken by the soil. Its
// step then routes nothing, and the sediment sweep of such a step reads a dry state: zero
// flow areas and velocities, zero net input, zero stream power where the stream power
// follows the flow, and the bed it leaves unchanged. Once the step before was dry as well,
// the sweep writes the very values that the sweep of the step before wrote (the dry state
// is its fixed point), as long as what it reads from outside that state is the same: the
// outlet concentration of the step before, the settling velocity, and the rain of the step
// as splash sees it (TDrySweepInputs). Such a step keeps the last sweep's values instead of
// computing them again; everything else of the step (infiltration, depression storage, the net
// input, the outlet series, the water and sediment balance, the rill adjustment) is computed as in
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
#include <optional>

#include "sim/simulation.h"

namespace orvante {

namespace {

// True when a and b hold the same bits (so 0 and -0 differ).
bool SameBits(const TDrySweepInputs& a, const TDrySweepInputs& b) {
  using TBits = std::array<std::uint64_t, sizeof(TDrySweepInputs) / sizeof(std::uint64_t)>;
  static_assert(sizeof(TBits) == sizeof(TDrySweepInputs));
  return std::bit_cast<TBits>(a) == std::bit_cast<TBits>(b);
}

}  // namespace

// The inputs of a dry sweep in this step (see TDrySweepInputs) with the splash's rain.
TDrySweepInputs TSimulationOrvante2007::DrySweepInputs(const TSplashRain& rain) const {
  TDrySweepInputs in;
  in.Concentration = Plane1.PreviousConcentration;
  in.SettlingVelocity = VSET;
  in.Rain = rain;
  in.Erodibility = rain.I == 0.0 && rain.Id == 0.0 ? 0.0 : ERODEFF;
  return in;
}

// True when this step, dry (no water, inflow or net input on the main path) after a dry
// step, repeats the kept dry sweep: then it has moved the splash's rain interval on (under
// the splash's guard, code 1018) and set Erosn.CT[1] back to the top node's concentration of
// the sweep, as the sweep would. A dry step after a dry step (on a plane without a routed
// strip) also gets its sweep's inputs in inputs, for KeepDrySweepInputs. False otherwise, with
// RainInterval as it was, and when the run has stopped.
bool TSimulationOrvante2007::RepeatsDrySweep(bool dry, std::optional<TDrySweepInputs>& inputs) {
  const TPlaneRecord& p = Plane1;
  inputs.reset();
  if (!SkipRepeatedDrySweeps || !dry || !p.PreviousStepDry || InterrillRouting == 1) return false;
  const int interval = RainInterval;
  const int kind = p.HasRills;
  TSplashRain rain;
  Guarded(
      [&] {
        return "SplashDetachment(" + FormatInteger(CurrentElement.ElementNo) + "," +
               FormatInteger(NodeProfile.NN) + "," + FormatInteger(kind) + ")";
      },
      ecSplashDetachment, [&] { rain = StepSplashRain(); });
  if (StopFlag) return false;
  inputs = DrySweepInputs(rain);
  if (!p.DrySweepKept || !SameBits(*inputs, p.DrySweep)) {
    RainInterval = interval;  // the sweep moves it on itself
    return false;
  }
  const int flowClass = std::min(kind + 1, 2);  // the sweep's class of the previous-step arrays
  Erosn.CT[1] = Erosn.COLD[1][flowClass];
  ++RepeatedDrySweeps;
  return true;
}

// After a computed sweep of the main path: the inputs of a dry step's sweep after a dry step
// are kept for the steps after it (see RepeatsDrySweep); any other step drops what was kept.
void TSimulationOrvante2007::KeepDrySweepInputs(const std::optional<TDrySweepInputs>& inputs) {
  TPlaneRecord& p = Plane1;
  p.DrySweepKept = inputs.has_value();
  if (inputs) p.DrySweep = *inputs;
}

}  // namespace orvante
