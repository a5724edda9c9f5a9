// The state of one run, in records that say who may change them. The simulation object
// derives from all four, so its procedures name the fields directly; each record's comment
// says which procedures write it. The working state of the implicit solver is its own record,
// TImplicitSolverState (flow/implicit_state.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/checked_array.h"
#include "base/float_errors.h"
#include "data/catchment.h"
#include "data/event.h"
#include "erosion/erosion_state.h"
#include "flow/channel_state.h"
#include "plane/plane_state.h"
#include "sim/log_file.h"
#include "sim/model_options.h"
#include "sim/run_records.h"

namespace orvante {

// What the run computes from, where it writes, and the caller's options. Written by the
// constructor (copies of the catchment and event, the log, the step count) and by the caller
// before RunSimulation; during the run only the initialisation (units converted in place,
// once, and back at the end) and the run driver (each computed element written back with its
// slice of the hydrograph store; FloatTraps while RunSimulation runs) change them.
struct TRunInput {
  TRunInput(const TCatchment& catchment, const TEvent& event, TLogFile& log)
      : Catchment(catchment), Event(event), Log(log) {}
  TCatchment Catchment;  // the run's own copy of the loaded catchment
  TEvent Event;          // the run's own copy of the loaded event
  TLogFile& Log;         // the caller's log, which every line of the run goes to
  // The floating-point traps of the run's thread while RunSimulation runs, else null (then
  // handlers test the status flags); see base/float_errors.h.
  TFloatTraps* FloatTraps = nullptr;
  // Directory that receives the hydrograph files; empty: the run writes no hydrograph file
  // and keeps the rows in ElementResults only.
  std::filesystem::path OutputDirectory = "output";
  // Set by the caller (a cancel button, a signal) to stop the run at the next element or step.
  const std::atomic<bool>* StopRequested = nullptr;
  TModelOptions Model;  // the sediment exchange, filled rills (see TModelOptions)
  // A dry plane step that would repeat the sediment sweep of the dry step before it keeps what
  // that sweep wrote instead of computing it again (same results); tests turn it off to
  // compare with the sweep computed in every step.
  bool SkipRepeatedDrySweeps = true;
  // Progress callback of the caller: percent of elements done, index of the element.
  std::function<void(int percent, int index)> ShowProgress;
  std::int32_t TimeStepCount = 0;         // Ceil(SimulationTime / TimeStep) + 3
  std::int32_t LastStepIndex = 0;         // TimeStepCount - 1, set by the initialisation
  std::int32_t LastQuarterStepIndex = 0;  // last index of the hydrograph store as sized
};

// The current element as its procedure sets it up before the time loop: the working copy of
// the element, its flow law and node grid, its rainfall tables, and the inflow series it
// takes from the elements upstream. Written by the run driver (CurrentElement, CurrentIndex),
// PlaneSetUp, the channel's preparation and flow law, and Contribution; the steps read them.
struct TElementSetUp {
  TElement CurrentElement;        // working copy of the element being computed
  std::int32_t CurrentIndex = 0;  // index in Arr_elements of the element being computed
  std::int32_t StepCount = 0;     // computational steps of the current element
  // Flow law and grid: discharge = Alpha * K(h), exponent MExp.
  double Alpha = 0.0;  // [m^(1/2)/s] sqrt(slope) / n of the flow law
  double MExp = 0.0;   // [-] 1.5
  double DX = 0.0;     // [m] node spacing of the main flow path
  // Interrill strip of a plane with rills, nodes 1..NI, unit width.
  std::int32_t InterrillRouting = 0;  // 1 when the interrill strip is routed
  double InterrillSpacing = 0.0;      // [m] node spacing of the strip
  double InterrillAlphaRatio = 0.0;   // [-] flux factor of the strip
  // Rainfall of a plane (interception.cpp).
  TIntervalTable IntervalTable;  // rainfall intervals, program-wide
  TEnergyTable EnergyTable;      // rainfall energies per interval, program-wide
  // Inflow from upstream on the output grid.
  TStepArray<double> UpstreamDischarge;      // [m^3/s] inflow at the top per output time
  TStepArray<double> UpstreamConcentration;  // [m^3/m^3] its sediment concentration
  TStepArray<double> UpperInflow;            // [m^3/s] inflow at the channel head per step
  TStepArray<double> UpperArea;              // [m^2] flow area at the channel head per step
  TStepArray<double> LateralInflow;          // [m^2/s] lateral inflow per unit channel length
  TStepArray<double> LateralConcentration;   // [m^3/m^3] its sediment concentration
  // Channel section.
  double SideSum = 0.0;          // [-] 1 / SideSlope1 + 1 / SideSlope2
  double BankFactor = 0.0;       // [-] sqrt(1 / SideSlope1^2 + 1) + sqrt(1 / SideSlope2^2 + 1)
  double ChanBottom = 0.0;       // [m] SideSum * BottomRatio as set up: the bottom width
  std::int32_t LateralFlag = 0;  // 1 the channel has side planes, 2 it has none
};

// The state that the time steps advance and carry from one step to the next. Written by the
// plane's time step, the channel's step, the solvers, infiltration and the sediment
// procedures; reset by the element's set-up.
struct TStepState {
  double DT = 0.0;             // [s] length of the current step
  std::int32_t StepIndex = 0;  // index of the step being computed
  // Step series of the current element.
  TStepArray<double> StepTime;          // [s] time of each computed step
  TStepArray<double> StepRain;          // [m/s] rainfall intensity of each step
  TStepArray<double> StepInfiltration;  // [mm/h] mean infiltration rate of each step
  TStepArray<double> OutletDischarge;   // [m^3/s] outlet discharge of the current element
  TRunArray<TStepRow, 1> StepTable;
  TNodeProfile NodeProfile;
  // Main flow path, nodes 1..NN.
  TPlaneRecord Plane1;            // the plane being computed; QL2 [m/s] net lateral input
  TNodeArray<double> H1, H2;      // [m] flow depth at the start and end of the step
  TNodeArray<double> VEL1, VEL2;  // [m/s] mean velocity at the start and end of the step
  TNodeArray<double> AR1, AR2;    // [m^2] flow areas handed to the sediment procedure
  TNodeArray<double> FlowWidth;   // [m] flow width per node
  TNodeArray<double> smda;        // [m] bed change since the last rill width adjustment
  TNodeArray<double> RillArea;    // [m^2] full-rill cross-section area
  TCheckedArray<double, 0, 250> NodeInfiltration;  // [m] water lost per node in the step
  TChannelState Chan;  // flow areas a1, a2 [m^2]; planes use them as A1, A2
  // Interrill strip.
  TNodeArray<double> InterrillH1, InterrillH2;  // [m]
  TNodeArray<double> IVEL;                      // [m/s]
  TNodeArray<double> InterrillInput;            // [m/s] net lateral input
  TNodeArray<double> InterrillNetInput;         // [m/s] node i + 1 belongs to strip node i
  std::int32_t InterrillPass = 0;               // 1 while the solver works on the interrill strip
  TInfiltrationState Infiltration;              // soil state per node kind and node
  // Channel: its bottom ratio (the routing step may raise it) and bed infiltration.
  double BottomRatio = 0.0;         // [m] BottomWidth / (sum of 1 / side slopes)
  double UpperLoss = 0.0;           // [m^2/s] loss per unit length at the upper node of CurNode
  double FrontChan = 0.0;           // [m] rising front from the channel head; kept between calls
  TNodeArray<double> FInf1, FInf2;  // [m] cumulative infiltrated depth, start and end of step
  TNodeArray<double> InfRate;       // [m^2/s] loss per unit channel length at the end of step
  // Water and sediment of the step.
  double WaterViscosity = 0.0;  // [m^2/s] kinematic viscosity, with the sediment it carries
  double VSET = 0.0;            // [m/s] settling velocity
  double COHEFF = 0.0;          // [kPa] time-dependent cohesion
  double ERODEFF = 0.0;         // [g/J] time-dependent erodibility
  TErosionState Erosn;
  double CINT = 0.0;              // [m^3/m^3] concentration of interrill runoff into rills
  std::int32_t RainInterval = 0;  // rainfall interval of the current step
  // Kept between calls, elements and steps of a run: the previous kind-1 lateral inflow and
  // its concentration, and the detachment efficiency of the last node that computed one.
  double QLatOld = 0.0;
  double CLatOld = 0.0;
  double BetaLast = 0.0;
  std::int64_t RepeatedDrySweeps = 0;  // plane steps that kept the dry sweep of the step before
};

// What the run hands on: the shared hydrograph store that the elements downstream read, the
// records of every computed element, the catchment totals and how the run ended. Written by
// each element's closing work (its slice of the store, its summary and sediment yield) and by
// the run driver (the element records, totals, balance and flags).
struct TRunResults {
  // The shared hydrograph store: outflow of every computed element on the output grid.
  TStepArray<double> UnifiedDischarge;             // [m^3/s]
  TStepArray<double> UnifiedConcentration;         // [m^3/m^3]
  TElementSummary CurrentSummary;                  // the current element's summary
  double SedimentYield = 0.0;                      // [kg] sediment leaving the current element
  TRunArray<TNodeProfile, 0> ElementProfiles;      // per element index
  TRunArray<TElementSummary, 0> ElementSummaries;  // per element index
  // Every computed element in file order, as the run driver leaves it after its hydrograph.
  std::vector<TElementResult> ElementResults;
  // Catchment totals.
  double TotalArea = 0.0;    // [m^2] sum of Length * Width over computed elements
  double TotalVolume = 0.0;  // [m^3] rainfall volume reaching the ground
  TWaterBalance WaterBalance;
  bool StopFlag = false;
  bool CompletedFlag = false;
  bool StoppedOnRequest = false;  // the run ended because StopRequested was set
  // An input/output error (EInOutError: the log or a hydrograph file could not be written, as
  // on a full disk) ended the run.
  bool FileWriteFailed = false;
};

}  // namespace orvante
