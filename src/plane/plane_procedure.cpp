// The plane element: a hillslope strip of length Length and width Width carrying RillCount
// parallel rills between interrill areas, or one sheet of flow when it has no rills. The
// procedure prepares the element (depression storage, node grid, rainfall, rill geometry,
// flow law q = Alpha h^1.5 with Alpha = sqrt(slope) / n (not a Manning n), interrill routing, upper
// element), runs the time loop, resamples the outlet series onto the output grid for the
// elements downstream, and writes its diagnostics and water balance to the log.
//
// Units: lengths in m, times in s, rates in m/s; SatConductivity in mm/h as loaded, and its
// mm/min value for the infiltration laws in SatConductivityPerMinute.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "base/units.h"
#include "erosion/process_rates.h"
#include "sim/simulation.h"

namespace orvante {

namespace {

// Depression storage capacity [mm] of a surface with random roughness Rr (RecessionFactor, m)
// and interrill slope Si: 0.46 exp(31.3 Rr) exp(-15.5 Si) + 0.159, at most 1000 Rr / 4.25.
double DepressionStorageMm(double Rr, double Si) {
  const double c = 0.46 * std::exp(0.313 * 100.0 * Rr) * std::exp(-0.155 * 100.0 * Si) + 0.159;
  return std::min(c, 1000.0 * Rr / 4.25);
}

}  // namespace

void TSimulationOrvante2007::Plane() {
  PlaneSetUp();
  if (StopFlag) return;
  const double simulationTime = Catchment.TCatchmentRec.SimulationTime;
  while (simulationTime > StepTime[StepIndex - 1] + BreakpointTolerance) {
    if (PollStopRequest()) return;
    PlaneTimeStep();
    if (StopFlag) return;
  }
  PlaneClose();
}

// Prepares the plane for its time loop, in the order the later parts need: its log header and
// depression storage, the node grid, the rainfall through the canopy, the rill geometry and
// flow law, the interrill routing, the nodes' initial state, the time grid and the upper
// element's series. A part that stops the run ends the set-up.
void TSimulationOrvante2007::PlaneSetUp() {
  Plane1 = TPlaneRecord{};
  PlaneHeaderAndStorage();
  PlaneNodeGrid();
  if (!PlaneRainfall()) return;
  PlaneRillGeometry();
  if (!PlaneFlowLaw()) return;
  InterrillRoutingDecision();
  PlaneInitialState();
  PlaneRillLines();
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  if (header.SedimentLevel >= 1 && !SetElementSettlingVelocity(0.0, CurrentElement.RillSlope)) {
    return;
  }
  PlaneTimeGrid();
  if (!UpperElementSeries()) return;
  LogLine("");
  LogLine("");
  LogLine("\t" + std::string(80, '-'));
  if (header.InfiltrationModel == 0) {
    LogLine("Infiltration routine by Parlange-Smith(1978)");
  } else if (header.InfiltrationModel == 1) {
    LogLine("Infiltration routine by Morel-Seytoux(1981)+TCA algorithm Assouline et al. (2007)");
  }
  Plane1.StorageRoom = CurrentElement.StorageCapacity;
}

// The plane's log header; StorageCapacity [m] of its depressions (from the random roughness
// and interrill slope, or the Roughness given in mm for a plane without rills) with its log
// line; an interrill slope not steeper than the rills' raised to 1.4 x RillSlope (warning
// 9001); the plane's sediment yield and interrill routing cleared.
void TSimulationOrvante2007::PlaneHeaderAndStorage() {
  TElement& e = CurrentElement;
  LogLine(std::string(120, '_'));
  LogLine("");
  LogLine("PLANE NO. " + FormatInteger(e.ElementNo) + " DIAGNOSTIC INFORMATION");

  if (e.Roughness <= NoRoughness || e.RillCount >= 1) {
    e.StorageCapacity = DepressionStorageMm(e.RecessionFactor, e.InterrillSlope) / 1000.0;
  } else {
    e.StorageCapacity = e.Roughness / 1000.0;
  }
  LogLine("");
  LogLine("\tStorage capacity: " + FormatFixed(1000.0 * e.StorageCapacity, 10, 6) + " (mm)");

  // The interrill areas must slope more steeply toward the rills than the rills fall.
  if (!(e.RillSlope < e.InterrillSlope) && e.InputRillWidth > 0.0) {
    Report(ecDefaultInterrillSlope, e.InputElementNo, 1.4 * e.RillSlope);
    e.InterrillSlope = 1.4 * e.RillSlope;
  }

  SedimentYield = 0.0;
  InterrillRouting = 0;
}

// NodeProfile.NN := NodeCount and the node spacing DX [m] along Length, with its log line; a
// plane without rain gauge gets gauge 1 (warning 9002); SatConductivityPerMinute [mm/min]
// for the infiltration laws (an impervious plane's conductivity as loaded).
void TSimulationOrvante2007::PlaneNodeGrid() {
  TElement& e = CurrentElement;
  const int NN = e.NodeCount;
  NodeProfile.NN = NN;
  DX = e.Length / (NN - 1);
  LogLine("");
  LogLine("\tDownslope flow distance divided into " + FormatInteger(NN) + " nodes " +
          FormatFixed(DX, 5, 2) + " m apart.");

  if (e.RainGauge == 0) {
    e.RainGauge = 1;
    Report(ecRainGaugeAssigned, e.ElementNo);
  }
  e.SatConductivityPerMinute = e.SatConductivity >= ImperviousConductivity
                                   ? e.SatConductivity / units::MinutesPerHour
                                   : e.SatConductivity;
}

// Rainfall through the canopy (code 1007), the depth in the simulated window, its energy
// (code 1010) and the net rain series RainRateSeries[0]. False when the run has stopped.
bool TSimulationOrvante2007::PlaneRainfall() {
  Guarded([&] { return "Interception(" + FormatInteger(CurrentIndex) + ")"; }, ecInterception,
          [&] { Interception(); });
  if (StopFlag) return false;
  WindowRainfall();
  Guarded([&] { return "KineticEnergy(" + FormatInteger(CurrentIndex) + ")"; }, ecKineticEnergy,
          [&] { KineticEnergy(); });
  if (StopFlag) return false;
  NetRain();
  return !StopFlag;
}

// Rill geometry of Plane1 (HasRills, RillSpacing, CurrentRillWidth, InterrillWidthTotal,
// CurrentRillDepth [m]); a rill without depth or side slope gets side slope 1. A plane
// without rills is one sheet-flow strip of width Width with the interrill roughness and slope
// (RillCount 1).
void TSimulationOrvante2007::PlaneRillGeometry() {
  TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  p.RillsInRun = e.RillCount > 0.0 && e.InputRillWidth > 0.0;
  if (p.RillsInRun) {
    p.HasRills = 1;
    p.RillSpacing = e.Width / e.RillCount;
    p.CurrentRillWidth = e.InputRillWidth;
    p.InterrillWidthTotal = p.RillSpacing - p.CurrentRillWidth;
    if (!(e.RillDepth > 0.0) && !(e.RillSideSlope > 0.0)) e.RillSideSlope = 1.0;
  } else {
    p.HasRills = 0;
    p.RillSpacing = e.Width;
    p.CurrentRillWidth = 0.0;
    e.ManningRill = e.ManningInterrill;
    e.RillSlope = e.InterrillSlope;
    p.InterrillWidthTotal = e.Width;
    e.RillCount = 1.0;
  }
  p.CurrentRillDepth = e.RillDepth > 0.0 ? e.RillDepth : 0.0;
}

// Flow law of the main path: MExp 1.5 and Alpha = sqrt(RillSlope) / ManningRill
// [m^(1/2)/s]; a flow law without discharge stops the run (ecZeroAlphaOrPower). False when it
// stopped.
bool TSimulationOrvante2007::PlaneFlowLaw() {
  const TElement& e = CurrentElement;
  MExp = 1.5;
  Alpha = std::sqrt(e.RillSlope) / e.ManningRill;
  if (Alpha <= 0.0) {
    Report(ecZeroAlphaOrPower, "Plane");
    return false;
  }
  return true;
}

// With rills: the strip's flux factor InterrillAlphaRatio, SlopeRatio and InterrillDistance
// [m] (also into the summary); a strip longer than 1.5 m is routed (InterrillRouting 1) on NI
// = 5..19 nodes InterrillSpacing [m] apart, a shorter one is not (CINT 0). Writes
// Plane1.InterrillNodeCount and the log line of the decision.
void TSimulationOrvante2007::InterrillRoutingDecision() {
  const TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  int NI = 0;
  if (p.CurrentRillWidth > 0.0) {
    InterrillAlphaRatio =
        (e.ManningRill / e.ManningInterrill) * std::sqrt(e.InterrillSlope / e.RillSlope);
    p.SlopeRatio = e.RillSlope / e.InterrillSlope;
    p.InterrillDistance = p.InterrillWidthTotal / 2.0 * p.SlopeRatio;
    CurrentSummary.SlopeRatio = p.SlopeRatio;
    CurrentSummary.InterrillAlphaRatio = InterrillAlphaRatio;
    CurrentSummary.InterrillDistance = p.InterrillDistance;
    const double D = p.InterrillDistance;
    if (D > 1.5) {
      NI = std::clamp(Trunc(std::sqrt(4.0 * D)) + 1, 5, 19);
      InterrillSpacing = D / (NI - 1);
      p.InterrillFraction = 1.0 - p.CurrentRillWidth / p.RillSpacing;
      InterrillRouting = 1;
      LogLine("");
      LogLine("Interrill Flow routed explicitly, using" + FormatInteger(NI) + " nodes" +
              "  with total interrill distance of " + FormatFixed(D, 6, 2) + " m");
    } else {
      CINT = 0.0;
      NI = 0;
      LogLine("");
      LogLine("\tShort Interrill flow length (" + FormatFixed(D, 6, 2) +
              " m): not dynamically routed");
    }
    p.HasRills = 1;
  } else {
    LogLine("");
    LogLine("\tSurface contains no explicit rills");
  }
  p.InterrillNodeCount = NI;
}

// Section and initial state of every node of the main path and the strip: rill bottom width
// and depth (rills taper toward the top of a plane that receives no upslope inflow), interrill
// width, rill fraction, flow width, full-rill area RillArea [m^2], the first step's net input
// QL2 [m/s], and depths, velocities, areas, bed changes and smda all zero.
void TSimulationOrvante2007::PlaneInitialState() {
  TElement& e = CurrentElement;
  const TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  const double L = e.Length;
  InterrillPass = 0;
  for (int i = 1; i <= std::max(NN, p.InterrillNodeCount); ++i) {
    if (i <= NN) {
      NodeProfile.RillBottomWidth[i] = p.CurrentRillWidth;
      NodeProfile.InterrillWidth[i] = p.InterrillWidthTotal;
      if (p.RillsInRun) {
        NodeProfile.RillFraction[i] = e.InputRillWidth / p.RillSpacing;
        FlowWidth[i] = NodeProfile.TopWidth2[i] = p.CurrentRillWidth;
        NodeProfile.RillDepthNode[i] = p.CurrentRillDepth;
        if (e.RillShapeFlag <= 0.0 && e.UpperPlane <= 0) {
          const double x = (i - 1) * DX;
          NodeProfile.RillDepthNode[i] =
              p.CurrentRillDepth * std::sqrt((L / 4.0 + x) / (L / 4.0 + L));
        }
      } else {
        NodeProfile.RillDepthNode[i] = 0.0;
        NodeProfile.RillFraction[i] = 0.0;
        FlowWidth[i] = NodeProfile.TopWidth2[i] = p.RillSpacing;
        e.RillCount = 1.0;
      }
      Plane1.QL2[i] = Event.RainRateSeries[0][1];
      H1[i] = 0.0;
      VEL1[i] = 0.0;
      Chan.a1[i] = Chan.a2[i] = 0.0;
      NodeProfile.InitialRillDepth[i] = NodeProfile.RillDepthNode[i];
      NodeProfile.InitialRillWidth[i] = NodeProfile.RillBottomWidth[i];
      smda[i] = 0.0;
    }
    RillArea[i] =
        (e.RillSideSlope * NodeProfile.RillDepthNode[i] + NodeProfile.RillBottomWidth[i]) *
        NodeProfile.RillDepthNode[i];
    AR1[i] = AR2[i] = 0.0;
    H2[i] = 0.0;
    InterrillH1[i] = InterrillH2[i] = IVEL[i] = 0.0;
    if (Catchment.TCatchmentRec.SedimentLevel > 0) Erosn.DRLNET[i] = Erosn.DINET[i] = 0.0;
  }
}

// The log lines of a plane with rills: spacing and side slope, width and depth at the top and
// at the bottom.
void TSimulationOrvante2007::PlaneRillLines() {
  const TElement& e = CurrentElement;
  const int NN = NodeProfile.NN;
  if (!(e.InputRillWidth > 0.0)) return;
  LogLine("");
  LogLine("\tEvery " + FormatFixed(Plane1.RillSpacing, 5, 2) +
          " m there is a rill with sideslope " + FormatFixed(e.RillSideSlope, 5, 2));
  LogLine("\tWidth(m) and Depth(m) at Top of slope:   " +
          FormatFixed(NodeProfile.RillBottomWidth[1], 10, 5) + "   " +
          FormatFixed(NodeProfile.RillDepthNode[1], 10, 5));
  LogLine("\tWidth and Depth at Bottom:               " +
          FormatFixed(NodeProfile.RillBottomWidth[NN], 10, 5) + "   " +
          FormatFixed(NodeProfile.RillDepthNode[NN], 10, 5));
}

// The time grid's start: StepIndex 2, StepTime[1] 0 and StepTime[2] one TimeStep [s], no
// outlet discharge at step 1, the first rain interval (RainIndex 2) and its rain StepRain[2].
void TSimulationOrvante2007::PlaneTimeGrid() {
  StepIndex = 2;
  StepTime[1] = 0.0;
  StepTime[2] = Catchment.TCatchmentRec.TimeStep;
  OutletDischarge[1] = 0.0;
  StepTable[1].Discharge = 0.0;
  Plane1.RainIndex = 2;
  StepRain[2] = Event.RainRateSeries[0][1];
}

// UpstreamDischarge [m^3/s] and UpstreamConcentration on the output grid, copied from the upper
// element's slice of the shared store, which is then consumed (its ElementCounter 0); zero
// without an upper element, whose StepCount then follows from the simulated period. Writes
// ContributingArea [m^2]. An upper plane not yet computed stops the run (ecElementOrder); one that
// is not in the catchment is an error. False when the run has stopped.
bool TSimulationOrvante2007::UpperElementSeries() {
  TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  const int N = Trunc(header.SimulationTime / header.TimeStep) + 2;
  if (e.UpperPlane == 0) {
    e.ContributingArea = e.Width * e.Length;
    StepCount = N - 1;
    UpstreamDischarge.Fill(1, N, 0.0);
    UpstreamConcentration.Fill(1, N, 0.0);
    return true;
  }
  const int index = FindElementIndex(Catchment, e.UpperPlane);
  if (index < 0) {
    throw EOrvanteError("Element " + FormatInteger(e.ElementNo) + " names upper plane " +
                        FormatInteger(e.UpperPlane) + ", which is not in the catchment");
  }
  const int position = index + 1;
  TElement& upper = Catchment.Arr_elements[index];
  e.ContributingArea = e.Length * e.Width + upper.ContributingArea;
  p.UpstreamOffset = upper.ElementCounter - 1;
  if (upper.ElementCounter == 0) {
    Report(ecElementOrder, position, e.ElementNo);
    return false;
  }
  for (int q = 1; q <= StepCount; ++q) {
    UpstreamDischarge[q] = UnifiedDischarge[q + p.UpstreamOffset];
    if (header.SedimentLevel >= 1) {
      UpstreamConcentration[q] = UnifiedConcentration[q + p.UpstreamOffset];
    }
  }
  UpstreamDischarge[N] = UpstreamDischarge[StepCount];
  if (header.SedimentLevel >= 2) UpstreamConcentration[N] = UpstreamConcentration[StepCount];
  upper.ElementCounter = 0;
  return true;
}

void TSimulationOrvante2007::PlaneClose() {
  TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;

  StepIndex = StepIndex - 1;  // the last computed step
  // The element's slice of the shared store starts after the latest stored slice.
  int m = 0;
  for (int i = 0; i < Catchment.TCatchmentRec.ElementCount; ++i) {
    m = std::max(m, Catchment.Arr_elements[i].ElementCounter);
  }
  const int start = m == 0 ? 1 : m + StepCount;
  Guarded(
      [&] {
        return "Unify(" + FormatInteger(e.ElementNo) + FormatInteger(start) + "," +
               FormatInteger(StepIndex) + "," + FormatInteger(StepCount);
      },
      ecUnify, [&] { Unify(e.ElementNo, start, StepIndex, StepCount); });
  if (StopFlag) return;
  for (int n = 1; n <= StepCount + 1; ++n) {
    StepTable[n].Discharge = UnifiedDischarge[start + n - 1];
  }
  e.InfiltrationVolume = p.CumulativeInfiltrationVolume;
  e.RemainingStorage = p.StoredVolume;
  e.ElementCounter = start;

  if (e.OutputFlags != 0) PlaneSummaryBlock();

  // Erosion summary: masses in kg (negative = loss of soil), per area in t/ha.
  const double F = -e.SpecificGravity * 1000.0;
  TElementSummary& s = CurrentSummary;
  s.NetErosion = F * p.SedimentInVolume + SedimentYield;
  s.AreaFactor = 10.0 / (e.Length * e.Width);
  if (e.InputRillWidth > NoRillWidth) s.GrossRillErosion = F * p.RillBedVolume;
  s.GrossInterrillErosion = F * p.SheetBedVolume;
  s.NetErosionPerArea = s.AreaFactor * s.NetErosion;
  s.SedimentYield = SedimentYield;
  s.RillsInRun = p.RillsInRun;
  s.TotalInflowVolume = p.InflowVolume;
  s.OutflowVolume = p.OutflowVolume;
  s.StorageVolume = p.StoredVolume;
  s.BalanceErrorPercent = p.BalanceError;
}

void TSimulationOrvante2007::PlaneSummaryBlock() {
  const TElement& e = CurrentElement;
  const TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  LogLine("");
  LogLine("GEOM. PARAMETERS ARE");
  LogLine("--------------------");
  LogLine("L=\t" + FormatFixed(e.Length, 7, 1));
  LogLine("W=\t" + FormatFixed(e.Width, 7, 1));
  LogLine("S=\t" + FormatFixed(e.RillSlope, 7, 4));
  if (e.InputRillWidth > 0.0) {
    LogLine("Every " + FormatFixed(e.Width / e.RillCount, 5, 2) +
            " m there is a rill with sideslope " + FormatFixed(e.RillSideSlope, 5, 2));
    LogLine("\tWidth (m) and Depth (m) at Top of slope:\t" +
            FormatFixed(NodeProfile.RillBottomWidth[1], 5, 2) + "\t" +
            FormatFixed(NodeProfile.RillDepthNode[1], 5, 2));
    LogLine("\tWidth and Depth at Bottom:               \t\t" +
            FormatFixed(NodeProfile.RillBottomWidth[NN], 5, 2) + "\t" +
            FormatFixed(NodeProfile.RillDepthNode[NN], 5, 2));
  }
  LogLine("ROUGHNESS: MANNINGS N=" + FormatFixed(e.ManningRill, 5, 3));
  LogLine("");
  if (e.SatConductivity <= ImperviousConductivity) {
    LogLine("IMPERVIOUS PLANE");
  } else {
    LogLine("INFILT. PARAMETERS ARE:");
    LogLine("----------------------");
    LogLine("\tFMIN=\t" + FormatFixed(e.SatConductivity, 10, 5) + "\t" + "(mm/h)");
    LogLine("\tG=\t" + FormatFixed(e.CapillaryDrive, 8, 3) + "\t" + "(mm)");
    LogLine("\tPOR=\t" + FormatFixed(e.Porosity, 7, 4));
    LogLine("\tThMAX=\t" + FormatFixed(e.MaxMoisture, 7, 4));
    LogLine("\tThI=\t" + FormatFixed(e.InitialMoisture, 7, 4));
    LogLine("\tROC=\t" + FormatFixed(e.RockContent, 6, 3));
    LogLine("\tRECS=\t" + FormatFixed(e.RecessionFactor, 7, 2) + "\t" + "(mm)");
  }
  LogLine("");
  const std::string nodeChange = "ACCUMUL. SURFACE DEPOSIT. OR EROSION (NEG.) AT EACH NODE (m)";
  if (Catchment.TCatchmentRec.SedimentLevel < 1) {
    for (int i = 1; i <= NN; ++i) LogLine(nodeChange + FormatGeneral(Erosn.DINET[i], 12));
  } else {
    LogLine("EROSION PARAMETERS ARE:");
    LogLine("D50\t" + FormatGeneral(e.D50, 9));
    LogLine("RHOS\t" + FormatFixed(e.SpecificGravity, 6, 2));
    LogLine("POR\t" + FormatFixed(e.Porosity, 6, 2));
    LogLine("PAVE\t" + FormatFixed(e.RockCover, 6, 3));
    if (p.HasRills >= 1) {
      std::string line = nodeChange;
      for (int i = 1; i <= NN; ++i) line += FormatGeneral(Erosn.DRLNET[i], 12);
      LogLine(line);
    }
  }
  LogLine("");
  LogLine("**** WATER BALANCE AT end OF PLANE ****");
  LogLine("(INFLOW BASED ON (PPT*GAGE WT) - INTER. + RUNON)");
  LogLine("INFLOW\t" + FormatScientific(p.InflowVolume, 10, 3));
  LogLine("OUTFLOW\t" + FormatScientific(p.OutflowVolume, 10, 3));
  LogLine("STOR\t" + FormatScientific(p.StoredVolume, 10, 3));
  LogLine("ERROR\t" + FormatScientific(p.BalanceError, 10, 3));
}

}  // namespace orvante
