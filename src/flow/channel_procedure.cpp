// The channel element: a trapezoidal channel of length Length [m], bottom width BottomWidth
// [m] and bank slopes SideSlope1, SideSlope2 (rise per unit run), with Manning's law
// Q = Alpha A^1.5 / P^0.5 (Alpha = sqrt(bed slope) / Manning's n). The procedure gathers its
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

namespace msg = orvante2007messages;

namespace {

std::string Scientific5(double x) {
  return FormatScientific(x, 5, 2);
}

}  // namespace

void TSimulationOrvante2007::Channel() {
  TElement& e = CurrentElement;
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  const bool sediment = header.SedimentLevel > 1;
  const bool diagnostics = (e.OutputFlags & 8) != 0;
  TStepArray<double>& Q = OutletDischarge;
  const auto SedOut = [this](int n) -> double& { return StepTable[n].Concentration; };

  // 1. Header of the channel's diagnostics.
  LogLine(std::string(120, '_'));
  LogLine("");
  LogLine("Channel Element  NO. " + FormatInteger(e.ElementNo) + " DIAGNOSTIC INFORMATION");
  LogLine("");

  // 2. Preparation.
  e.NetRainDepth = e.RainFactor * Event.CumRainCopy[e.RainGauge][Event.PairCount] / 1000.0;
  const int N = e.NodeCount;
  const double L = e.Length;
  DX = L / (N - 1);
  StepCount = Trunc(header.SimulationTime / header.TimeStep) + 1;
  if (StepCount > LastQuarterStepIndex) {
    LogLine("");
    LogLine("QS needs to be dimensioned larger");
  }
  e.InfiltrationVolume = 0.0;
  InfRate.Fill(1, MaxNodeIndex, 0.0);
  // The summary describes this channel alone, whatever the previous element left in it.
  CurrentSummary = TElementSummary{};
  SedimentYield = 0.0;
  double upperVolume = 0.0;    // [m^3]
  double lateralVolume = 0.0;  // [m^3]
  double outflowVolume = 0.0;  // [m^3]
  double storage = 0.0;        // [m^3]
  double error = 0.0;          // [%]

  // 3. Settling velocity in clear water.
  if (sediment && !SetElementSettlingVelocity(0.0, e.InterrillSlope)) return;

  // 4. Flow law and section.
  MExp = 1.5;
  Alpha = std::sqrt(e.RillSlope) / e.ManningRill;
  SideSum = 1.0 / e.SideSlope1 + 1.0 / e.SideSlope2;
  BankFactor = std::sqrt(1.0 / (e.SideSlope1 * e.SideSlope1) + 1.0) +
               std::sqrt(1.0 / (e.SideSlope2 * e.SideSlope2) + 1.0);
  ChannelDepthScale = e.BottomWidth / SideSum;
  BottomRatio = ChannelDepthScale;
  ChanBottom = SideSum * BottomRatio;

  // 5. Inflows.
  Guarded([&] { return "Contribution(" + FormatInteger(CurrentIndex) + ")"; }, 1008,
          msg::simulationterminatedmessage, [&] { Contribution(); });
  if (StopFlag) return;

  // 6. A channel without length passes its upper inflow through.
  if (L <= 0.0) {
    StepTime[1] = 0.0;
    Q[1] = UpperInflow[1];
    SedOut(1) = UpstreamConcentration[1];
    for (int n = 2; n <= StepCount; ++n) {
      StepIndex = n;
      StepTime[n] = StepTime[n - 1] + header.TimeStep;
      Q[n] = UpperInflow[n];
      SedOut(n) = UpstreamConcentration[n];
    }
    StoreChannelSeries("QS needs to be dimensioned larger", true);
    return;
  }

  // 7. Initial state.
  const double Kc = e.SatConductivitySI;
  if (header.SedimentLevel >= 1) Erosn.DRLNET.Fill(1, N, 0.0);
  Q[1] = 0.0;
  StepTime[1] = 0.0;
  SedOut(1) = 0.0;
  for (int i = 1; i <= N; ++i) {
    VEL1[i] = 0.0;
    Chan.a1[i] = Chan.a2[i] = 0.0;
    FInf1[i] = FInf2[i] = Kc >= 1e-8 ? 1e-10 : 0.0;
  }
  // 8. Time loop.
  for (int n = 2; n <= StepCount; ++n) {
    if (PollStopRequest()) return;
    StepIndex = n;
    StepTime[n] = header.TimeStep + StepTime[n - 1];
    Chan.a2[1] = UpperArea[n];
    DT = header.TimeStep;

    Guarded([&] { return "Implicit(" + FormatInteger(N) + "," + FormatInteger(e.ElementNo) + ")"; },
            1015, msg::simulationterminatedmessage, [&] { Implicit(N); });
    if (StopFlag) return;
    // The section as the routing step left it (it may have raised BottomRatio).
    const TChannelSection section = ChannelSection();

    if (sediment && !SetElementSettlingVelocity(SedOut(n - 1), e.InterrillSlope)) return;

    // Mean velocity of every node and the outlet discharge.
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

    if (sediment) {
      // The channel's own stream power and flow width at the end of the step.
      for (int i = 1; i <= N; ++i) {
        Erosn.spow[i] = e.RillSlope * VEL2[i] * 100.0;
        FlowWidth[i] = ChannelTopWidth(section, Chan.a2[i]);
      }
      Erosn.CT[1] = UpstreamConcentration[n];
      Guarded(
          [&] {
            return "SedimentComputation(" + FormatInteger(e.ElementNo) + "," +
                   TraceNumber(LateralInflow[n]) + "," + TraceNumber(DX) + "," + "Chan.a2[]," +
                   "Chan.a1[]," + TraceNumber(LateralConcentration[n]) + "," + FormatInteger(N) +
                   "," + FormatInteger(2);
          },
          1017, msg::applicationterminated,
          [&] {
            SedimentComputation(Chan.a2, Chan.a1, SedOut(n - 1), LateralInflow[n], DX,
                                LateralConcentration[n], N, 2);
          });
      if (StopFlag) return;
      SedOut(n) = Erosn.CT[N];
    }

    // Water balance: volumes trapezoidal in time, storage and losses trapezoidal in space.
    upperVolume += (UpperInflow[n] + UpperInflow[n - 1]) * DT / 2.0;
    lateralVolume += (LateralInflow[n] + LateralInflow[n - 1]) * DT * L / 2.0;
    double storedInside = 0.0;
    double lossInside = 0.0;
    for (int i = 2; i <= N - 1; ++i) {
      storedInside += Chan.a2[i];
      lossInside += InfRate[i];
    }
    storage = DX * (storedInside + (Chan.a2[1] + Chan.a2[N]) / 2.0);
    e.InfiltrationVolume += DX * DT * (lossInside + (InfRate[1] + InfRate[N]) / 2.0);
    outflowVolume += (Q[n] + Q[n - 1]) * DT / 2.0;
    const double inflow = upperVolume + lateralVolume;
    error = inflow != 0.0
                ? (inflow - (e.InfiltrationVolume + outflowVolume) - storage) / inflow * 100.0
                : 0.0;

    if (diagnostics) {
      const auto row = [&](const char* label, const TNodeArray<double>& values, int p, int d) {
        std::string line;
        for (int i = 1; i <= N; ++i) line += label + FormatFixed(values[i], p, d) + "\t";
        LogLine(line);
      };
      row("Chan.A2=   ", Chan.a2, 8, 4);
      if (Kc >= 1e-8) row("Balance.Cinf2=   ", InfRate, 10, 3);
      row("Erosn.CMX=   ", Erosn.cmx, 9, 6);
      row("Erosn.CT=   ", Erosn.CT, 8, 4);
      row("Erosn.DRLNET=   ", Erosn.DRLNET, 9, 5);
      LogLine("  UPPER INFLOW   = " + Scientific5(upperVolume));
      LogLine("  LATERAL INFLOW = " + Scientific5(lateralVolume));
      LogLine("  INFIL. OUTFLOW = " + Scientific5(e.InfiltrationVolume));
      LogLine("  CHAN. OUTFLOW  = " + Scientific5(outflowVolume));
      LogLine("  STORAGE        = " + Scientific5(storage));
      LogLine("           ERROR = " + Scientific5(error));
    }

    for (int i = 1; i <= N; ++i) {
      VEL1[i] = VEL2[i];
      Chan.a1[i] = Chan.a2[i];
    }

    if (SedOut(n) > 1e-8) {
      WaterViscosity = SedimentLadenViscosity(WaterViscosityAt(header.AirTemperature), SedOut(n));
    }

    if (sediment) {
      SedimentYield +=
          (SedOut(n - 1) * Q[n - 1] + SedOut(n) * Q[n]) / 2.0 * e.SpecificGravity * 1000.0 * DT;
    }
  }

  // 9. Outflow series for the elements downstream.
  StoreChannelSeries(" QS NEEDS TO BE DIMENSIONED LARGER", false);

  // 10. Results.
  e.RemainingStorage = storage;
  TElementSummary& s = CurrentSummary;
  s.UpperInflowVolume = upperVolume;
  s.LateralInflowVolume = lateralVolume;
  s.TotalInflowVolume = lateralVolume + upperVolume;
  s.ChannelInfiltrationVolume = e.InfiltrationVolume;
  s.OutflowVolume = outflowVolume;
  s.TotalOutflowVolume = e.InfiltrationVolume + outflowVolume;
  s.StorageVolume = storage;
  s.BalanceErrorPercent = error;
  s.SedimentYield = SedimentYield;

  // 11. Closing lines.
  LogLine("*** WATER BALANCE AT END OF CHANNEL ***");
  LogLine("<INFLOW BASED ON RUNIN + LATERAL INFLOW>");
  LogLine("INFLOW=" + Scientific5(s.TotalInflowVolume) +
          " OUTFLOW=" + Scientific5(s.TotalOutflowVolume) + " STOR.=" + Scientific5(storage));
  LogLine("    ERROR=" + Scientific5(error));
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
