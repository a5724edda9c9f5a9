// The simulation object of one run. It owns its own copies of the loaded catchment and
// event, holds the whole computational state, sized to the run when the object is created
// (series over the run's time steps and rainfall rows, records per element; node arrays at
// the model's limit of 200 nodes), and computes the elements in file order.
// Its operations are defined in the folder of their subsystem: the run driver, the
// initialisation and the hydrograph writer here in sim/, the plane procedures in plane/, the
// solvers and the channel in flow/, the sediment procedures in erosion/.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/checked_array.h"
#include "base/float_errors.h"
#include "base/number_format.h"
#include "data/catchment.h"
#include "data/event.h"
#include "erosion/erosion_state.h"
#include "flow/channel_geometry.h"
#include "flow/channel_state.h"
#include "flow/implicit_state.h"
#include "flow/root_finder.h"
#include "flow/section_geometry.h"
#include "plane/plane_state.h"
#include "sim/error_codes.h"
#include "sim/log_file.h"
#include "sim/messages.h"
#include "sim/run_records.h"
#include "sim/run_state.h"

namespace orvante {

class TSimulationOrvante2007 : public TRunInput,
                               public TElementSetUp,
                               public TStepState,
                               public TRunResults,
                               public TImplicitSolverState {
 public:
  // Create: copies the catchment and the event, computes TimeStepCount, writes
  // " Number of timesteps: N" to the log and sizes the state to the run (SizeState).
  TSimulationOrvante2007(const TCatchment& catchment, const TEvent& event, TLogFile& log);
  TSimulationOrvante2007(const TSimulationOrvante2007&) = delete;
  TSimulationOrvante2007& operator=(const TSimulationOrvante2007&) = delete;
  virtual ~TSimulationOrvante2007();

  // ---- Run driver, initialisation, hydrograph file (sim/) ----------------------------------
  void RunSimulation();  // the only entry point of a run; nothing escapes it
  void Run();
  void PrepareElement();
  void InitialiseData();
  void ConvertUnits(int direction);
  void WriteHydrograph(double specificGravity);
  // The run-sized state (sim/state_sizing.cpp). SizeState sizes every series and record from
  // TimeStepCount, the element count and the rainfall rows, and raises ERunTooLarge when they
  // would not fit in memory; GrowHydrographStore makes room in the shared hydrograph store for
  // the current element's slice before the element is computed (std::bad_alloc when it can't).
  void SizeState();
  void GrowHydrographStore();
  // The element procedures the driver calls.
  void Plane();
  void Channel();

  // True when the caller has asked the run to stop; then StopFlag and StoppedOnRequest are set.
  bool PollStopRequest();
  // A warning line in the log when the current element's water balance misses by more than
  // BalanceAlarmPercent of a non-negligible inflow (CurrentSummary).
  void WarnOfBalanceError();

  // ---- Notifications (no-ops here; a subclass may observe the run) -------------------------
  virtual void OnElementWritten() {}
  virtual void ErrorHook(const std::exception& error, int code);

  // ---- Log and error convention (sim/error_convention.cpp) ---------------------------------
  // Writes one line to the log (text, then CR LF).
  void LogLine(std::string_view text);
  // The stop routine: flushes the log to disk and sets StopFlag.
  void StopRun();

  // Runs body inside the handler convention. An error of the body (an exception, or a
  // floating-point division by zero, invalid operation or overflow it left behind) writes the
  // trace line for traceName, the error's text and code's termination line (sim/error_codes.h),
  // calls ErrorHook with code, and stops the run. traceName is a string or a callable that
  // returns one (built only on error). A floating-point error pending on entry belongs to the
  // caller and is raised before the body runs. Returns true when the body completed without
  // error.
  template <class TraceName, class Body>
  bool Guarded(const TraceName& traceName, TErrorCode code, Body&& body);

  // An error the model detected itself, or a warning, as code's entry of the error table says:
  // its text (the entry's pattern filled with values) as a log line; for an error that stops
  // the run the termination line, ErrorHook and the stop; otherwise ErrorHook only (a warning,
  // or a root failure that ends the solver's step only).
  template <class... Values>
  void Report(TErrorCode code, Values... values);

  // ---- Plane elements (plane/) -------------------------------------------------------------
  // Rainfall of the plane before its time loop (interception.cpp). Interception fills records
  // 1..NT - 1 of IntervalTable and TotalInterception, and lists the table when OutputFlags has
  // bit 2; WindowRainfall sets NetRainDepth; KineticEnergy sets IntervalIntensity and the
  // energies of records 1..NT; NetRain fills the net rain series RainRateSeries[0][1..NT] and
  // lists it when OutputFlags has bit 4.
  void Interception();
  void WriteVegetation();
  void WindowRainfall();
  void KineticEnergy();
  void NetRain();
  // Net lateral input NetInput[1..Nodes] [m/s] of node kind Kind (1 interrill, 2 rill) for the
  // rain Rain [m/s] of the current step (infiltration.cpp).
  void PlaneInfiltration(TNodeArray<double>& NetInput, int Nodes, int Kind, double Rain);

  // The plane procedure (plane_procedure.cpp) and its time step (plane_time_step.cpp).
  void PlaneSetUp();
  void PlaneClose();
  void PlaneSummaryBlock();
  void PlaneTimeStep();
  // Resamples OutletDischarge and the step concentrations onto the output grid (one value per
  // TimeStep) into the shared hydrograph store, indexes Start .. Start + Count.
  void Unify(int ElementNo, int Start, int LastStep, int Count);

  // ---- Flow solvers and channel elements (flow/) -------------------------------------------

  // Channel elements (flow/channel_procedure.cpp, contribution.cpp, implicit_channel.cpp).
  // Gathers the inflows of the current channel from the shared hydrograph store: the upper
  // inflow and its head areas, the lateral inflow of the side planes, LateralFlag.
  void Contribution();
  // Objective of the head area X [m^2] at step CurNode: Q(X) - UpperInflow[CurNode].
  void ImplicitUpperBoundaryArea(double X, double& F, double& Derf, const char*& Name);
  // Objective of the channel nodes: kinematic-wave residual for the trial area X at CurNode + 1.
  void ImplicitChannelInfiltration(double X, double& F, double& Derf, const char*& Name);
  // FInf2[node] from FInf1[node] over DT, guarded (code 1022); false when the run stopped.
  bool ChannelInfiltrationStep(int node, double Kc, double B);
  // True when the channel step has nothing to route: every area of nodes 1..N exactly 0 at
  // both levels (the head's new one included) and no lateral inflow ql [m^2/s].
  bool StaysDry(int N, double ql) const;
  // Writes the channel's outlet series into the shared store after the latest stored slice
  // and records the slice start in the current element's ElementCounter; capacityWarning is
  // logged when the slice starts beyond the store's capacity.
  void StoreChannelSeries(const char* capacityWarning, bool blankLineFirst);
  TChannelSection ChannelSection() const;  // the channel section values as one record

  // Root finding (flow/root_finding.cpp). An objective of the root finder: for the trial value
  // X it writes the residual F, its derivative Derf = dF/dX and its own Name (a static text,
  // for the error traces). It allocates nothing.
  using TFct = void (TSimulationOrvante2007::*)(double X, double& F, double& Derf,
                                                const char*& Name);
  // Solves FCT(X) = 0 for X >= 0 from X0 by safeguarded Newton steps, bisecting when the
  // iterates keep jumping across the root, and tells how the search ended: Converged (also
  // after the bisection of a bracket), IterationLimit (MaxIt used up), FlatDerivative
  // (derivative below Tol), NegativeTrials (six negative trial values in a row),
  // DerivativeSignChange, AboveUpperLimit (six trial values above XMax in a row), or Abandoned
  // when the run has stopped. Never Bracketed.
  TRootStatus Iterate(double& X, double& F, double& Derf, TFct FCT, double X0, double Tol,
                      int MaxIt, double XMax);
  // The solvers' integer code of an outcome of Iterate, as the error traces and message 4013
  // show it: 0 converged (or abandoned), 1 iterations used up, 2 flat derivative, 3 no root at
  // or above zero (negative trials, or a change of the derivative's sign), 4 trial values
  // above the limit.
  static int IterationCode(TRootStatus status);
  // Halves the bracket [XL, XR] until it is narrower than Tol; Root is its midpoint.
  void Bisection(double XL, double XR, TFct FCT, double Tol, double& Root, double& FRoot);
  // One guarded evaluation of FCT (code 1023); traceName names the objective in the trace.
  // False when the run has been stopped.
  bool EvaluateObjective(TFct FCT, double X, double& F, double& Derf, const char*& Name,
                         const char* const& traceName);

  // Implicit kinematic-wave solver (flow/implicit.cpp). Advances the flow path of the
  // current element by one step DT over nodes 1..N.
  void Implicit(int N);
  void ImplicitPlane(int N);
  void ImplicitChannel(int N);  // the channel routing step (flow/implicit_channel.cpp)
  // Explicit filling of node 2 while the rising front has not passed it; false when stopped.
  bool RisingFront(bool interrill, double Fi, double dx, double& Xf, TSectionValues& v);
  // The parts of ImplicitPlane (flow/implicit.cpp); those that return bool return false when
  // the step ends or the run has stopped, PlaneNodeStaysDry true when node j + 1 stays dry.
  void LoadPlanePath(int N, bool interrill);
  bool PlaneNodeStaysDry(int j, int N, bool interrill, double& X0) const;
  bool SolvePlaneNode(int k, double X0);
  void StorePlaneNode(int k, bool interrill, double Fi, const TSectionValues& section);
  // Objective of the plane nodes: box-scheme residual for the trial depth X at CurNode + 1.
  void ImplicitOverlandFlow(double X, double& F, double& Derf, const char*& Name);
  // Section of node at depth h [m] on the flow path being solved; kind 1 asks for dK also
  // in an overtopped rill. Values not defined by the section are left as they are.
  void Perimeter(int kind, int node, double m, double h, TSectionValues& v);
  // Perimeter inside the handler convention (code 1011). The trace names the node by
  // nodeText, or by its number written straight after the element number when it is empty.
  bool GuardedPerimeter(int kind, int node, double h, TSectionValues& v, std::string_view nodeText);

  // Sets the box values of the interval CurNode (TImplicitSolverState). With upperKnown the
  // upper node's two sections are those the interval above left (its lower node's old level
  // and new solution) and are not computed again. False when a section failed and the run
  // stopped.
  bool SetBoxInterval(bool upperKnown);

  // ---- Erosion and sediment (erosion/) -----------------------------------------------------
  // Process rates (sediment_rates.cpp). SettlingVelocity [m/s] at the run's air temperature.
  double SettlingVelocity(double Conc, double Rhos, double Diameter, double Nu, double Slope) const;
  // VSET [m/s] of the current element's particles at concentration Conc on the given slope,
  // inside the handler convention (code 1025). False when the run has been stopped.
  bool SetElementSettlingVelocity(double Conc, double Slope);
  // Transport-capacity concentrations Cmx[First..Last] [m^3/m^3] of flow kind Kind from the
  // stream power Spow; NodeTransportCapacity is the value of one node j.
  void TransportCapacity(int Kind, const TNodeArray<double>& Spow, double Conc, int First, int Last,
                         TNodeArray<double>& Cmx);
  double NodeTransportCapacity(int Kind, double Spow, double Conc, int j);
  // Splash input Erosn.SEDIN[1..N] and the interrill concentration CINT delivered to rills.
  void SplashDetachment(int N, int Kind, double Conc);
  // New rill section of node J from the area change Smda[J] [m^2] (rill_width.cpp).
  void RillWidth(int J, const TNodeArray<double>& Smda);

  // Sediment continuity along one flow path for one step (sediment_computation.cpp). AH, A1:
  // flow areas at the new and old time level; Conc: outlet concentration of the previous
  // step; QLat, CLat: lateral inflow rate and its concentration (kinds 1, 2); DXp: node
  // spacing [m]; N nodes; Kind 0 sheet, 1 rill, 2 channel flow.
  void SedimentComputation(const TNodeArray<double>& AH, const TNodeArray<double>& A1, double Conc,
                           double QLat, double DXp, double& CLat, int N, int Kind);
  // Factor from a volume per flow path of kind Kind (the areas SedimentComputation sees) to
  // the volume of the whole element: 1 for a channel, RillCount for rills or the sheet of a
  // plane without rills, 2 Length / SlopeRatio RillCount for the routed interrill strip.
  double PathToElementFactor(int Kind) const;
  // [um] Median diameter of the element's particles carried by flow of depth (area) A2 [m]:
  // the distribution truncated at that depth.
  double ShallowFlowMedian(double A2);

 private:
  // The parts of Run (run_driver.cpp): an element's start and its computation; false when
  // the run has stopped.
  bool StartElement(int i);
  bool ComputeElement(int i);

  // The parts of PlaneTimeStep, in the order it calls them (plane_time_step.cpp); those that
  // return bool return false when the run has stopped.
  void StepRainAndSoilStrength();
  void FixStepEnd();
  void UpperElementInflow(TPlaneStepFlows& flows) const;
  bool UpperBoundaryDepth(double Qu);
  void TopSedimentInflow(const TPlaneStepFlows& flows);
  std::string PlaneInfiltrationTrace(int nodes, int kind) const;
  bool MainPathInfiltration();
  void DepressionStorage(TPlaneStepFlows& flows);
  bool InterrillStrip(TPlaneStepFlows& flows);
  bool StripInputs(double phi);
  double StripSheetFlow(TPlaneStepFlows& flows);
  bool StripSediment();
  void MainPathInputs(const TPlaneStepFlows& flows);
  bool MainPathWet();
  void NextRainInterval();
  bool RouteMainPath();
  void SedimentAreasAndOutlet();
  bool MainPathSediment(TPlaneStepFlows& flows, bool dry);
  bool MainPathSweep(double qL);
  // Repeated dry sweeps (dry_plane_step.cpp).
  bool RepeatsDrySweep(bool dry, std::optional<TDrySweepInputs>& inputs);
  TDrySweepInputs DrySweepInputs(const TSplashRain& rain) const;
  void KeepDrySweepInputs(const std::optional<TDrySweepInputs>& inputs);
  void MainPathStreamPower();
  double InterrillSheetDischarge(int i);
  double RillLateralInput(TPlaneStepFlows& flows) const;
  void StepWaterBalance(const TPlaneStepFlows& flows);
  bool RillAdjustment();
  bool AdjustRillNode(int i);
  void StepBedVolumes();
  void StepBalanceErrorAndViscosity();
  void AdvanceStep();

  // The parts of PlaneSetUp, in the order it calls them (plane_procedure.cpp).
  void PlaneHeaderAndStorage();
  void PlaneNodeGrid();
  bool PlaneRainfall();
  void PlaneRillGeometry();
  bool PlaneFlowLaw();
  void InterrillRoutingDecision();
  void PlaneInitialState();
  void PlaneRillLines();
  void PlaneTimeGrid();
  bool UpperElementSeries();

  // The parts of SplashDetachment (sediment_rates.cpp): the step's rain, the splash of the
  // rill bottom and of the interrill area of a node, the interrill sheet's stream power and
  // its delivery into the rill (false when the run has stopped).
  TSplashRain StepSplashRain();
  double RillBottomSplash(const TSplashRain& rain, int j) const;
  double InterrillSplash(const TSplashRain& rain, int j) const;
  double InterrillStreamPower(int j) const;
  bool InterrillDelivery(int j, double S, double Conc);

  // The parts of SedimentComputation (sediment_computation.cpp).
  bool PathTransportCapacity(const TSedimentSweep& s);
  bool PathSplash(const TSedimentSweep& s);
  bool SheetFlowInputs(TSedimentSweep& s);
  bool RillOrChannelInputs(TSedimentSweep& s, double& CLat);
  bool SedimentNode(TSedimentSweep& s, int j);
  bool WetNodeExchange(TSedimentSweep& s, int j, double F);
  void NodeBedChange(const TSedimentSweep& s, int j);
  void SaveSedimentStep(const TSedimentSweep& s);

  // The parts of Contribution (contribution.cpp); false when the run has stopped.
  TElement* StoredContributor(int index);
  bool UpperInflowSeries(int upperPlane, int upperChannel1, int upperChannel2);
  bool HeadAreas();
  void SideInflowSeries();

  // The parts of Channel (channel_procedure.cpp); false when the run has stopped.
  void ChannelPreparation();
  void ChannelFlowLaw();
  void PassThroughChannel();
  void ChannelInitialState();
  bool ChannelStep(int n, TChannelBalance& balance);
  bool ChannelSediment(int n, const TChannelSection& section);
  void ChannelStepBalance(int n, TChannelBalance& balance);
  void ChannelNodeDiagnostics(const TChannelBalance& balance);
  void ChannelResults(const TChannelBalance& balance);

  // The parts of ImplicitChannel (implicit_channel.cpp); false when the run has stopped, or
  // for ChannelRootOutcome when the step ends at the node.
  double EndLossRate(int k, const TChannelSection& c) const;
  void DryChannelStep(int N, const TChannelStepInputs& in);
  double ChannelStartValue(int j, const TChannelStepInputs& in) const;
  bool HeadLosses(const TChannelStepInputs& in);
  bool DryHeadZoneA(const TChannelStepInputs& in, bool& zoneADone);
  bool SolveChannelNode(int j, double X0, const TChannelStepInputs& in, TRootStatus& status);
  bool ChannelRootOutcome(int j, int N, TRootStatus status, double ql);

  // Catchment water balance after the last element (depths in mm, error in per cent).
  void CloseWaterBalance();
  // Appends the current element's identity, summary and step rows to ElementResults.
  void KeepElementResult();
  // Peak net rainfall intensity of the current element within the simulated period, mm/h.
  double PeakNetRainfallRate() const;
  // The hydrograph rows of the current element and its summary (hydrograph_file.cpp).
  void HydrographRowsAndSummary(double specificGravity);
  void HandleCaught(const std::string& traceName, const std::exception& error, TErrorCode code);
  // Report's lines, hook call and stop for text, the filled pattern of entry.
  void ReportText(const TErrorCodeEntry& entry, const std::string& text);
};

template <class... Values>
void TSimulationOrvante2007::Report(TErrorCode code, Values... values) {
  const TErrorCodeEntry& entry = ErrorEntry(code);
  const char* pattern = entry.Logged != nullptr ? entry.Logged : entry.Message;
  if constexpr (sizeof...(Values) == 0) {
    ReportText(entry, pattern);
  } else {
    ReportText(entry, FormatMessage(pattern, values...));
  }
}

template <class TraceName, class Body>
bool TSimulationOrvante2007::Guarded(const TraceName& traceName, TErrorCode code, Body&& body) {
  // With the run's traps a fault has already thrown; only a fault deferred from a C library
  // routine is left to raise. Without them the status flags are tested.
  TFloatTraps* const traps = FloatTrapsBuilt ? FloatTraps : nullptr;
  const auto raisePending = [traps] {
    if (traps) {
      traps->RaiseDeferred();
    } else {
      RaisePendingFloatError();
    }
  };
  raisePending();
  try {
    body();
    raisePending();
    return true;
  } catch (const std::exception& error) {
    // The error's lines may format infinities of a deferred fault: no traps meanwhile.
    const TFloatTrapsPaused paused;
    ClearFloatErrors();
    if constexpr (std::is_invocable_v<const TraceName&>) {
      HandleCaught(traceName(), error, code);
    } else {
      HandleCaught(std::string(traceName), error, code);
    }
  }
  return false;
}

}  // namespace orvante
