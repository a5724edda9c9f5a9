// State records of the plane procedures.
#pragma once

#include <cstdint>

#include "base/checked_array.h"
#include "erosion/erosion_state.h"
#include "plane/infiltration_state.h"
#include "plane/interval_tables.h"

namespace orvante {

// Thresholds of the plane procedures: what a value at or beyond each means.
inline constexpr double ImperviousConductivity = 1e-8;  // [mm/h] SatConductivity below: no water
inline constexpr double NoRoughness = 1e-8;             // [mm] Roughness not given at or below
inline constexpr double NoRillWidth = 0.0001;           // [m] InputRillWidth at or below: no rills
inline constexpr double BreakpointTolerance = 0.0001;   // [s] a step end this near a time is on it
inline constexpr double EventEndTolerance = 0.1;        // [s] a step this near the end is the last
inline constexpr double NoTopInflow = 1e-6;             // [m^3/s] per rill: no inflow at the top
inline constexpr double EmptyDepression = 1e-6;         // [m] depression room or water: none
inline constexpr double StandingWaterLoss = 1e-6;       // [m/s] net input below minus this: a loss
inline constexpr double DryStripDepth = 1e-6;           // [m] strip depth: no stream power
inline constexpr double NoNetInput = 1e-8;              // [m/s] net input of a dry node: none
inline constexpr double DrySheetDepthCm = 0.0001;       // [cm] sheet depth: no stream power
inline constexpr double NoInflowVolume = 1e-8;          // [m^3] inflow without a balance error
inline constexpr double NoRainDepth = 1e-8;             // [mm or m] interception depth: none
inline constexpr double NoRateExcess = 1e-8;        // [mm/min] supply above conductivity: ponding
inline constexpr double NoSoilDeficit = 1e-8;       // [mm] soil water deficit: none left
inline constexpr double RillChangeFraction = 0.05;  // of the rill area: bed change adjusting it
inline constexpr double UnifyTolerance = 1e-5;      // [s] a step end this near an output time

// What the sediment sweep of a dry main path reads besides the state it writes itself: the
// outlet concentration of the step before [m^3/m^3], the settling velocity [m/s], the rain of
// the step as splash sees it, and ERODEFF [g/J] (kept as 0 when that rain is none: the splash
// of no rain is 0 whatever the erodibility). Two dry steps with the same inputs, bit for bit,
// have the same sweep.
struct TDrySweepInputs {
  double Concentration = 0.0;
  double SettlingVelocity = 0.0;
  TSplashRain Rain;
  double Erodibility = 0.0;
};

// The plane being computed: the net lateral input of its main flow path, the set-up
// quantities that its time step reads, its water and sediment balance accumulators, and the
// values that one time step hands to the next. All start afresh for every plane.
struct TPlaneRecord {
  TNodeArray<double> QL2;  // [m/s] rainfall excess per node at the new time level

  // Set-up.
  std::int32_t HasRills = 0;            // 1 when the plane has rills
  double RillSpacing = 0.0;             // RS [m] Width / RillCount
  double CurrentRillWidth = 0.0;        // RW [m]
  double InterrillWidthTotal = 0.0;     // IRW [m] RS - RW
  double CurrentRillDepth = 0.0;        // RD [m]
  double InterrillFraction = 1.0;       // [-] 1 - RW / RS when the strip is routed
  std::int32_t InterrillNodeCount = 0;  // NI, 0 or 5..19
  double SlopeRatio = 0.0;              // [-] RillSlope / InterrillSlope
  double InterrillDistance = 0.0;       // [m] flow path from mid-interrill to the rill
  std::int32_t UpstreamOffset = 0;      // store index of the upper element's series - 1
  bool RillsInRun = false;              // the element had rills before the no-rill substitution
  bool FilledRillReported = false;      // the log has the element's filled-rill warning

  // Water balance [m^3] and depression storage [m].
  double RainVolume = 0.0;
  double RunOnVolume = 0.0;
  double InflowVolume = 0.0;
  double OutflowVolume = 0.0;
  double StoredDepth = 0.0;  // water held in surface depressions
  double StorageRoom = 0.0;  // free depression storage
  // Sediment balance [m^3 of sediment or soil].
  double SedimentInVolume = 0.0;         // entering at the top
  double SheetBedVolume = 0.0;           // bed change of the interrill or sheet flow
  double DeliveredSedimentVolume = 0.0;  // from the interrill areas into the rills
  double RillBedVolume = 0.0;            // bed change of the rills in the last step

  // Carried from one time step to the next.
  std::int32_t RainIndex = 2;                 // j: the breakpoint that ends the rain interval
  double PreviousConcentration = 0.0;         // [m^3/m^3] outlet concentration of the last step
  double CumulativeInfiltrationVolume = 0.0;  // [m^3]
  double StoredVolume = 0.0;                  // [m^3] water on the plane after the last step
  double BalanceError = 0.0;                  // [%] of the last step
  double StripLateralConcentration = 0.0;     // [m^3/m^3] lateral concentration of the strip
  double RillInflowConcentration = 0.0;       // [m^3/m^3] interrill runoff entering the rills
  double SedimentInflowRate = 0.0;            // Su [m^3/s] sediment entering at the top
  double DeliveredSedimentRate = 0.0;         // Sd [m^3/s] sediment delivered to the rills
  double LateralInput = 0.0;                  // qL [m^2/s] lateral input of the rills' sediment
  // Dry steps: whether the last step found the main path dry (no water at either level, no
  // inflow, no net input), and the inputs of the last computed sweep of a dry step that
  // followed a dry step (DrySweepKept: DrySweep holds them), which a later dry step repeats.
  bool PreviousStepDry = false;
  bool DrySweepKept = false;
  TDrySweepInputs DrySweep;
};

// Values that one plane time step computes and hands from one of its parts to the next; they
// do not outlive the step.
struct TPlaneStepFlows {
  std::int32_t OutputIndex = 0;    // n: the output interval [n, n + 1] holding the step's end
  double OutputWeight = 0.0;       // w [-]: position of the step's end within that interval
  double UpperInflow = 0.0;        // Qu [m^3/s] inflow of the upper element at the step's end
  double StorageFill = 0.0;        // phi [m/s] rate at which depression storage fills
  double StorageDrain = 0.0;       // delta [m] depth drained back from depression storage
  double StripInflow = 0.0;        // qlat [m^2/s] into each rill per metre, from both strips
  double StripInfiltration = 0.0;  // S1 [m/s] mean infiltration rate of the routed strip
  double StripVolume = 0.0;        // Vi [m^3] water on the routed strips
};

}  // namespace orvante
