// The channel element: a trapezoidal channel of length Length [m], bottom width BottomWidth
// [m] and bank slopes SideSlope1, SideSlope2 (rise per unit run), with the flow law
// Q = Alpha A^1.5 / P^0.5 = A sqrt(R S) / n (Alpha = sqrt(bed slope S) / n, R = A / P: a
// Chezy law with C = 1 / n; n is not a Manning n). The procedure gathers its
// inflows from the shared hydrograph store, routes them through every output time step with
// the channel branch of the implicit solver and its bed infiltration, computes the sediment of
// channel flow, keeps the channel's water balance [m^3], and stores its outflow hydrograph
// and sedigraph for the elements downstream.
//
// Units: lengths m, areas m^2, times s, discharges m^3/s, concentrations m^3/m^3, sediment
// yield kg. The channel's steps are the output time steps themselves (TimeStep).
//
// Surprising but deliberate:
// - rain falling on the channel itself is not routed: only its depth is recorded;
// - a channel of zero length passes its upper inflow and sedigraph through unchanged and keeps
//   no water balance;
// - the water viscosity carries over to the elements that follow, corrected for the sediment
//   concentration of the channel's outflow;
// - the stream power and the flow width that the sediment computation reads are the
//   channel's own: bed slope x mean node velocity x 100, and the water-surface width.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"
#include "sim/unit_conversion.h"

namespace orvante {

namespace {

std::string Scientific5(double x) {
  return FormatScientific(x, 5, 2);
}

}  // namespace

// The channel in the order the computation needs: its log header and preparation, the
// settling velocity in clear water, the flow law and section, its inflows; a channel without
// length passes its upper inflow through; otherwise the initial state, the steps, the store
// of its outflow series and its results with the closing lines.
void TSimulationOrvante2007::Channel() {
  TElement& e = CurrentElement;
  const bool sediment = Catchment.TCatchmentRec.SedimentLevel > 1;
  ChannelPreparation();
  if (sediment && !SetElementSettlingVelocity(0.0, e.InterrillSlope)) return;
  ChannelFlowLaw();
  Guarded([&] { return "Contribution(" + FormatInteger(CurrentIndex) + ")"; }, ecContribution,
          [&] { Contribution(); });
  if (StopFlag) return;
  if (e.Length <= 0.0) {
    PassThroughChannel();
    return;
  }
  ChannelInitialState();
  TChannelBalance balance;
  for (int n = 2; n <= StepCount; ++n) {
    if (PollStopRequest()) return;
    if (!ChannelStep(n, balance)) return;
  }
  StoreChannelSeries(" QS NEEDS TO BE DIMENSIONED LARGER", false);
  ChannelResults(balance);
}

// The channel's log header; NetRainDepth [m] of the rain falling on it (recorded, not routed),
// the node spacing DX [m], StepCount from the simulated period (with the store-capacity
// line), and the infiltrated volume, loss rates, summary and sediment yield cleared: the
// summary describes this channel alone, whatever the previous element left in it.
void TSimulationOrvante2007::ChannelPreparation() {
  TElement& e = CurrentElement;
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  LogLine(std::string(120, '_'));
  LogLine("");
  LogLine("Channel Element  NO. " + FormatInteger(e.ElementNo) + " DIAGNOSTIC INFORMATION");
  LogLine("");
  e.NetRainDepth = e.RainFactor * Event.CumRainCopy[e.RainGauge][Event.PairCount] / 1000.0;
  DX = e.Length / (e.NodeCount - 1);
  StepCount = Trunc(header.SimulationTime / header.TimeStep) + 1;
  if (StepCount > LastQuarterStepIndex) {
    LogLine("");
    LogLine("QS needs to be dimensioned larger");
  }
  e.InfiltrationVolume = 0.0;
  InfRate.Fill(1, MaxNodeIndex, 0.0);
  CurrentSummary = TElementSummary{};
  SedimentYield = 0.0;
}

// Flow law and section of the channel: MExp 1.5, Alpha = sqrt(bed slope) / n (ManningRill)
// [m^(1/2)/s], SideSum and BankFactor [-] of the bank slopes, BottomRatio and ChanBottom
// [m].
void TSimulationOrvante2007::ChannelFlowLaw() {
  const TElement& e = CurrentElement;
  MExp = 1.5;
  Alpha = std::sqrt(e.RillSlope) / e.ManningRill;
  SideSum = 1.0 / e.SideSlope1 + 1.0 / e.SideSlope2;
  BankFactor = std::sqrt(1.0 / (e.SideSlope1 * e.SideSlope1) + 1.0) +
               std::sqrt(1.0 / (e.SideSlope2 * e.SideSlope2) + 1.0);
  BottomRatio = e.BottomWidth / SideSum;
  ChanBottom = SideSum * BottomRatio;
}

// A channel without length: its outlet series (OutletDischarge [m^3/s] and concentration)
// are the upper inflow and its sedigraph, step by step, stored for the elements downstream.
void TSimulationOrvante2007::PassThroughChannel() {
  const double timeStep = Catchment.TCatchmentRec.TimeStep;
  StepTime[1] = 0.0;
  OutletDischarge[1] = UpperInflow[1];
  StepTable[1].Concentration = UpstreamConcentration[1];
  for (int n = 2; n <= StepCount; ++n) {
    StepIndex = n;
    StepTime[n] = StepTime[n - 1] + timeStep;
    OutletDischarge[n] = UpperInflow[n];
    StepTable[n].Concentration = UpstreamConcentration[n];
  }
  StoreChannelSeries("QS needs to be dimensioned larger", true);
}

// The dry channel at time 0: bed changes cleared (with sediment), no outflow, every node's
// velocity and areas 0, and the cumulative infiltration FInf1, FInf2 [m] started at 1e-10 m
// on a bed that infiltrates.
void TSimulationOrvante2007::ChannelInitialState() {
  const double Kc = CurrentElement.SatConductivitySI;
  const int N = CurrentElement.NodeCount;
  if (Catchment.TCatchmentRec.SedimentLevel >= 1) Erosn.DRLNET.Fill(1, N, 0.0);
  OutletDischarge[1] = 0.0;
  StepTime[1] = 0.0;
  StepTable[1].Concentration = 0.0;
  for (int i = 1; i <= N; ++i) {
    VEL1[i] = 0.0;
    Chan.a1[i] = Chan.a2[i] = 0.0;
    FInf1[i] = FInf2[i] = Kc >= ImperviousBed ? StartInfiltrated : 0.0;
  }
}

// Step n of the channel (one output time step long): the head area from the upper inflow,
// the routing with the implicit solver (code 1015), every node's mean velocity VEL2 [m/s]
// and the outlet discharge, the sediment, the water balance, the new level becoming the old
// one, the viscosity of the outflow's sediment-laden water and the step's sediment yield
// [kg]. Diagnostics with OutputFlags bit 8. False when the run has stopped.
bool TSimulationOrvante2007::ChannelStep(int n, TChannelBalance& balance) {
  TElement& e = CurrentElement;
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  const bool sediment = header.SedimentLevel > 1;
  const bool diagnostics = (e.OutputFlags & 8) != 0;
  const int N = e.NodeCount;
  TStepArray<double>& Q = OutletDischarge;
  const auto SedOut = [this](int step) -> double& { return StepTable[step].Concentration; };
  StepIndex = n;
  StepTime[n] = header.TimeStep + StepTime[n - 1];
  Chan.a2[1] = UpperArea[n];
  DT = header.TimeStep;

  Guarded([&] { return "Implicit(" + FormatInteger(N) + "," + FormatInteger(e.ElementNo) + ")"; },
          ecImplicit, [&] { Implicit(N); });
  if (StopFlag) return false;
  // The section as the routing step left it (it may have raised BottomRatio).
  const TChannelSection section = ChannelSection();

  if (sediment && !SetElementSettlingVelocity(SedOut(n - 1), e.InterrillSlope)) return false;

  for (int i = 1; i <= N; ++i) {
    const double P = WettedPerimeter(section, Chan.a2[i]);
    VEL2[i] = Alpha * Power(Chan.a2[i] / P, MExp - 1.0);
  }
  Q[n] = VEL2[N] * Chan.a2[N];

  if (diagnostics) {
    LogLine("T(" + FormatInteger(n) + ")=" + FormatScientific(StepTime[n], 11, 4) + "\t" + "Q(" +
            FormatInteger(n) + ")=" + FormatScientific(Q[n], 11, 4) + "\t" + "QL(" +
            FormatInteger(n) + ")=" + FormatScientific(LateralInflow[n], 11, 4));
  }
  if (sediment && !ChannelSediment(n, section)) return false;
  ChannelStepBalance(n, balance);
  if (diagnostics) ChannelNodeDiagnostics(balance);

  for (int i = 1; i <= N; ++i) {
    VEL1[i] = VEL2[i];
    Chan.a1[i] = Chan.a2[i];
  }
  if (SedOut(n) > ClearWaterConcentration) {
    WaterViscosity = SedimentLadenViscosity(WaterViscosityAt(header.AirTemperature), SedOut(n));
  }
  if (sediment) {
    SedimentYield +=
        (SedOut(n - 1) * Q[n - 1] + SedOut(n) * Q[n]) / 2.0 * e.SpecificGravity * 1000.0 * DT;
  }
  return true;
}

// Sediment of channel flow in step n (code 1017): the channel's own stream power (bed slope x
// mean node velocity x 100) and flow width (the water-surface width of the routed section),
// the upper concentration at the head, the continuity with the side planes' lateral inflow;
// the outlet concentration into StepTable[n]. False when the run has stopped.
bool TSimulationOrvante2007::ChannelSediment(int n, const TChannelSection& section) {
  const TElement& e = CurrentElement;
  const int N = e.NodeCount;
  for (int i = 1; i <= N; ++i) {
    Erosn.spow[i] = e.RillSlope * VEL2[i] * 100.0;
    FlowWidth[i] = ChannelTopWidth(section, Chan.a2[i]);
  }
  Erosn.CT[1] = UpstreamConcentration[n];
  CurrentSummary.SuspendedSediment = 0.0;
  Guarded(
      [&] {
        return "SedimentComputation(" + FormatInteger(e.ElementNo) + "," +
               TraceNumber(LateralInflow[n]) + "," + TraceNumber(DX) + "," + "Chan.a2[]," +
               "Chan.a1[]," + TraceNumber(LateralConcentration[n]) + "," + FormatInteger(N) + "," +
               FormatInteger(2);
      },
      ecSedimentComputation,
      [&] {
        SedimentComputation(Chan.a2, Chan.a1, StepTable[n - 1].Concentration, LateralInflow[n], DX,
                            LateralConcentration[n], N, 2);
      });
  if (StopFlag) return false;
  StepTable[n].Concentration = Erosn.CT[N];
  return true;
}

// Water balance after step n [m^3]: upper, lateral and outlet volumes trapezoidal in time;
// storage and the infiltrated volume (into CurrentElement.InfiltrationVolume) trapezoidal in
// space; the balance error [%] of everything so far (0 without inflow).
void TSimulationOrvante2007::ChannelStepBalance(int n, TChannelBalance& b) {
  TElement& e = CurrentElement;
  const int N = e.NodeCount;
  b.UpperVolume += (UpperInflow[n] + UpperInflow[n - 1]) * DT / 2.0;
  b.LateralVolume += (LateralInflow[n] + LateralInflow[n - 1]) * DT * e.Length / 2.0;
  double storedInside = 0.0;
  double lossInside = 0.0;
  for (int i = 2; i <= N - 1; ++i) {
    storedInside += Chan.a2[i];
    lossInside += InfRate[i];
  }
  b.Storage = DX * (storedInside + (Chan.a2[1] + Chan.a2[N]) / 2.0);
  e.InfiltrationVolume += DX * DT * (lossInside + (InfRate[1] + InfRate[N]) / 2.0);
  b.OutflowVolume += (OutletDischarge[n] + OutletDischarge[n - 1]) * DT / 2.0;
  const double inflow = b.UpperVolume + b.LateralVolume;
  b.Error = inflow != 0.0
                ? (inflow - (e.InfiltrationVolume + b.OutflowVolume) - b.Storage) / inflow * 100.0
                : 0.0;
}

// The node diagnostics of a step (OutputFlags bit 8): one line per quantity with the label
// before every node's value, then the balance so far.
void TSimulationOrvante2007::ChannelNodeDiagnostics(const TChannelBalance& b) {
  const TElement& e = CurrentElement;
  const int N = e.NodeCount;
  const auto row = [&](const char* label, const TNodeArray<double>& values, int p, int d) {
    std::string line;
    for (int i = 1; i <= N; ++i) line += label + FormatFixed(values[i], p, d) + "\t";
    LogLine(line);
  };
  row("Chan.A2=   ", Chan.a2, 8, 4);
  if (e.SatConductivitySI >= ImperviousBed) row("Balance.Cinf2=   ", InfRate, 10, 3);
  row("Erosn.CMX=   ", Erosn.cmx, 9, 6);
  row("Erosn.CT=   ", Erosn.CT, 8, 4);
  row("Erosn.DRLNET=   ", Erosn.DRLNET, 9, 5);
  LogLine("  UPPER INFLOW   = " + Scientific5(b.UpperVolume));
  LogLine("  LATERAL INFLOW = " + Scientific5(b.LateralVolume));
  LogLine("  INFIL. OUTFLOW = " + Scientific5(e.InfiltrationVolume));
  LogLine("  CHAN. OUTFLOW  = " + Scientific5(b.OutflowVolume));
  LogLine("  STORAGE        = " + Scientific5(b.Storage));
  LogLine("           ERROR = " + Scientific5(b.Error));
}

// The channel's results: RemainingStorage [m^3], its summary (volumes, balance error,
// sediment yield) and the closing lines of its water balance.
void TSimulationOrvante2007::ChannelResults(const TChannelBalance& b) {
  TElement& e = CurrentElement;
  e.RemainingStorage = b.Storage;
  TElementSummary& s = CurrentSummary;
  s.UpperInflowVolume = b.UpperVolume;
  s.LateralInflowVolume = b.LateralVolume;
  s.TotalInflowVolume = b.LateralVolume + b.UpperVolume;
  s.ChannelInfiltrationVolume = e.InfiltrationVolume;
  s.OutflowVolume = b.OutflowVolume;
  s.TotalOutflowVolume = e.InfiltrationVolume + b.OutflowVolume;
  s.StorageVolume = b.Storage;
  s.BalanceErrorPercent = b.Error;
  s.SedimentYield = SedimentYield;

  LogLine("*** WATER BALANCE AT END OF CHANNEL ***");
  LogLine("<INFLOW BASED ON RUNIN + LATERAL INFLOW>");
  LogLine("INFLOW=" + Scientific5(s.TotalInflowVolume) +
          " OUTFLOW=" + Scientific5(s.TotalOutflowVolume) + " STOR.=" + Scientific5(b.Storage));
  LogLine("    ERROR=" + Scientific5(b.Error));
}

void TSimulationOrvante2007::StoreChannelSeries(const char* capacityWarning, bool blankLineFirst) {
  int M = 0;
  for (int i = 0; i < Catchment.TCatchmentRec.ElementCount; ++i) {
    M = std::max(M, Catchment.Arr_elements[i].ElementCounter);
  }
  const int s = M == 0 ? 1 : M + StepCount;
  if (LastQuarterStepIndex < s) {
    if (blankLineFirst) LogLine("");
    LogLine(capacityWarning);
  }
  for (int n = 1; n <= StepCount; ++n) {
    UnifiedDischarge[s + n - 1] = OutletDischarge[n];
    UnifiedConcentration[s + n - 1] = StepTable[n].Concentration;
  }
  CurrentElement.ElementCounter = s;
}

}  // namespace orvante
