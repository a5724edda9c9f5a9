// Records of the run that the driver, the hydrograph writer and the reports share: the
// per-step table of the hydrograph file, the per-element summary, the node profile and the
// catchment water balance.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/checked_array.h"
#include "data/catchment.h"

namespace orvante {

// One row of the hydrograph file of the current element.
struct TStepRow {
  double Time = 0.0;               // [min] time at the end of the step
  double Rain = 0.0;               // [mm/h] rainfall intensity of the row's rain interval
  double Infiltration = 0.0;       // [mm/h] infiltration rate of the step
  double Discharge = 0.0;          // [m^3/s] outlet discharge
  double Runoff = 0.0;             // [mm/h] discharge per contributing area
  double Concentration = 0.0;      // [m^3/m^3] sediment concentration
  double SedimentDischarge = 0.0;  // [kg/min]
};

// Hydrology and erosion summary of one element.
struct TElementSummary {
  // Set by the plane procedure when the plane has rills.
  double SlopeRatio = 0.0;           // [-]
  double InterrillAlphaRatio = 0.0;  // [-]
  double InterrillDistance = 0.0;    // [m]
  // Erosion masses of the plane procedure.
  double GrossRillErosion = 0.0;       // [kg]
  double GrossInterrillErosion = 0.0;  // [kg]
  double NetErosion = 0.0;             // [kg]
  double AreaFactor = 0.0;             // [t/ha per kg]
  double NetErosionPerArea = 0.0;      // [t/ha]
  // Filled by the hydrograph writer.
  double TotalRunoffVolume = 0.0;      // [m^3]
  double NetRainfall = 0.0;            // [mm]
  double PeakRainfallRate = 0.0;       // [mm/h]
  double TimeToRunoff = 0.0;           // [min]
  double RunoffDuration = 0.0;         // [min]
  double PeakFlowRate = 0.0;           // [mm/h]
  double TimeToPeakFlow = 0.0;         // [min]
  double PeakSedimentDischarge = 0.0;  // [kg/min]
  double TimeToPeakSediment = 0.0;     // [min]
  // Sediment leaving the element and whether the plane had rills in the run.
  double SedimentYield = 0.0;  // [kg]
  bool RillsInRun = false;
  // Sediment the 0.3 m^3/m^3 concentration cap of the sediment continuity removed [kg].
  double CapRemovedSediment = 0.0;
  // Sediment in suspension on the element at the end of its last computed step [kg], for the
  // whole element (every rill, both sides of every routed strip): what the sediment
  // continuity of each flow path holds between its nodes. With SedimentYield and
  // CapRemovedSediment it closes the element's sediment budget.
  double SuspendedSediment = 0.0;
  // Water balance [m^3] (its error in per cent): a channel sets every field, a plane the total
  // inflow (rain less interception, and run-on), outflow, storage and error.
  double UpperInflowVolume = 0.0;          // through the channel head
  double LateralInflowVolume = 0.0;        // from the side planes
  double TotalInflowVolume = 0.0;          // upper + lateral
  double ChannelInfiltrationVolume = 0.0;  // lost through the bed
  double OutflowVolume = 0.0;              // through the outlet
  double TotalOutflowVolume = 0.0;         // infiltration + outflow
  double StorageVolume = 0.0;              // in the channel at the end
  double BalanceErrorPercent = 0.0;        // (inflow - outflow - storage) / inflow x 100
};

// [%] An element whose water balance misses by more than this is reported in the log, the
// printed summary and summary.json: the run ends normally, but its numbers for that element
// carry an error the user must know of.
inline constexpr double BalanceAlarmPercent = 1.0;
// [m^3] Below this inflow (a litre) the per-cent error of an element is not judged.
inline constexpr double NegligibleInflowVolume = 1e-3;

// True when the element's water-balance error exceeds BalanceAlarmPercent of an inflow that
// is not negligible.
inline bool BalanceAlarm(const TElementSummary& s) {
  return std::abs(s.BalanceErrorPercent) > BalanceAlarmPercent &&
         std::abs(s.TotalInflowVolume) >= NegligibleInflowVolume;
}

// Node state of the current element, saved per element for the reports.
struct TNodeProfile {
  std::int32_t NN = 0;                  // node count
  TNodeArray<double> RillBottomWidth;   // [m]
  TNodeArray<double> RillDepthNode;     // [m] full rill depth
  TNodeArray<double> InterrillWidth;    // [m]
  TNodeArray<double> RillFraction;      // [-]
  TNodeArray<double> RillFlowDepth;     // [m]
  TNodeArray<double> FlowDepthCm;       // [cm]
  TNodeArray<double> UnitDischargeCgs;  // [cm^2/s]
  TNodeArray<double> TopWidth2;         // [m] water-surface width at the end of the step
  TNodeArray<double> NodeSpeed;         // [m/s] Alpha * K / A
  TNodeArray<double> InitialRillDepth;  // [m]
  TNodeArray<double> InitialRillWidth;  // [m]
};

// Catchment water balance of the run.
struct TWaterBalance {
  double OutletVolume = 0.0;              // [m^3]
  double RunoffDepth = 0.0;               // [m]
  double BasinRunoff = 0.0;               // [mm]
  double TotalRainfallDepth = 0.0;        // [mm]
  double PlaneInfiltrationTotal = 0.0;    // [mm]
  double ChannelInfiltrationTotal = 0.0;  // [mm]
  double PlaneStorage = 0.0;              // [mm]
  double ChannelStorage = 0.0;            // [mm]
  double PondStorage = 0.0;               // [mm]
  double BalanceTotal = 0.0;              // [mm]
  double BalanceError = 0.0;              // [%]
};

// What a run keeps of one computed element for its callers: identity, size, summary and the
// rows of its hydrograph file (the same values the file prints, at full precision).
struct TElementResult {
  std::int32_t ElementNo = 0;
  TElementKind Kind = TElementKind::Plane;
  double Length = 0.0;            // [m]
  double Width = 0.0;             // [m] 0 for a channel
  double ContributingArea = 0.0;  // [m^2] area draining through the element's outlet
  // [mm] Rainfall on the element before interception: for a plane the gauge depth within the
  // simulated period times the gauge factor; for a channel or thalweg its net rain depth.
  double RainfallBeforeInterception = 0.0;
  TElementSummary Summary;
  TNodeProfile Profile;        // node state at the end of the element's run
  std::vector<TStepRow> Rows;  // steps 1..StepCount of the element
};

}  // namespace orvante
