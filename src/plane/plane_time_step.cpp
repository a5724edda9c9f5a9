// One computational time step of a plane, and the resampling of its outlet series.
//
// A step fixes its end time (never beyond SimulationTime, never across a rainfall
// breakpoint), brings in the flow of the upper element, sets the upper boundary of the main
// path, computes infiltration and depression storage, routes the interrill strip (when it is
// routed) and the main path with the implicit kinematic-wave solver, computes sediment, adjusts
// the rills and books the water balance. The main path is the rill (RillCount rills side by
// side) or, without rills, one sheet of width Width; the strip runs across the slope from the
// middle of an interrill area to the rill, as a sheet of unit width.
//
// Units: m, s, m/s, m^3/s; infiltration rates of the hydrograph file in mm/h; stream power in
// the units its transport-capacity form expects (cgs).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/numeric.h"
#include "base/units.h"
#include "erosion/process_rates.h"
#include "flow/section_geometry.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"
#include "sim/unit_conversion.h"

namespace orvante {

namespace {

// [m] A rill no deeper than this is flat for the section geometry of the routing: the node is
// a sheet of flow on its interrill width.
constexpr double FlatRillDepth = 1e-5;

// Fraction of a node's surface that is wetted by flow of depth h [m] on a surface with
// random roughness Rr [m]: sqrt(2 h / Rr), at most 1; 1 without roughness.
double WettedFraction(double h, double Rr) {
  return Rr > 0.0 ? std::min(std::sqrt(2.0 * h / Rr), 1.0) : 1.0;
}

// Stream power of sheet flow of depth h [m], unit discharge qCgs [cm^2/s] and mean velocity v
// [m/s] on slope s: s v 100 (ErosionOption < 1), else the effective stream power of
// qCgs 981 s at the depth in centimetres.
double SheetStreamPower(int erosionOption, double s, double v, double qCgs, double h) {
  if (erosionOption < 1) return s * v * 100.0;
  return EffectiveStreamPower(qCgs * units::GravityCgs * s, units::CentimetresPerMetre * h);
}

}  // namespace

// The step in the order the computation needs it: the rain and the soil's strength, the end
// time, what enters at the top, infiltration and depression storage, the interrill strip,
// the inputs and routing of the main path, sediment, the water balance, the rill adjustment
// and the bed volumes, and the hand-over to the next step. A step that stops the run returns
// at once.
void TSimulationOrvante2007::PlaneTimeStep() {
  const bool routed = InterrillRouting == 1;
  TPlaneStepFlows flows;
  StepRainAndSoilStrength();
  FixStepEnd();
  UpperElementInflow(flows);
  if (!UpperBoundaryDepth(flows.UpperInflow)) return;
  TopSedimentInflow(flows);
  DT = StepTime[StepIndex] - StepTime[StepIndex - 1];
  CurrentSummary.SuspendedSediment = 0.0;
  if (routed) InterrillPass = 1;
  if (!MainPathInfiltration()) return;
  DepressionStorage(flows);
  if (routed && !InterrillStrip(flows)) return;
  MainPathInputs(flows);
  InterrillPass = 0;
  const bool wet = MainPathWet();
  NextRainInterval();
  if (wet && !RouteMainPath()) return;
  SedimentAreasAndOutlet();
  if (Catchment.TCatchmentRec.SedimentLevel >= 1 && !MainPathSediment(flows, !wet)) return;
  StepWaterBalance(flows);
  if (!RillAdjustment()) return;
  StepBedVolumes();
  StepBalanceErrorAndViscosity();
  Plane1.PreviousStepDry = !wet;
  AdvanceStep();
}

// Reads the net rain series at the current rain interval and the time StepTime[k] as the step
// was scheduled; writes StepRain[k] and StepRain[k - 1] [m/s], and COHEFF [kPa] and ERODEFF
// [g/J]: cohesion grows from a quarter of its value, erodibility falls from four times its
// value, both with the time constant SoilTimeParam [1/min].
void TSimulationOrvante2007::StepRainAndSoilStrength() {
  const TElement& e = CurrentElement;
  const int k = StepIndex;
  StepRain[k] = Event.RainRateSeries[0][Plane1.RainIndex - 1];
  StepRain[k - 1] = StepRain[k];
  const double t = StepTime[k];
  const double beta = e.SoilTimeParam;
  COHEFF =
      (1.0 - std::exp(-beta * t / 60.0)) * (e.Cohesion - 0.25 * e.Cohesion) + 0.25 * e.Cohesion;
  ERODEFF = std::exp(-beta * t / 60.0) * (4.0 * e.Erodibility - e.Erodibility) + e.Erodibility;
}

// Writes StepTime[k] [s]: never beyond SimulationTime, and moved onto the rain breakpoint that
// ends the current rain interval when it reaches it within 0.0001 s.
void TSimulationOrvante2007::FixStepEnd() {
  const int k = StepIndex;
  const double breakpoint = Event.RainTime[CurrentElement.RainGauge][Plane1.RainIndex];
  if (StepTime[k] > Catchment.TCatchmentRec.SimulationTime) {
    StepTime[k] = Catchment.TCatchmentRec.SimulationTime;
  }
  if (breakpoint - BreakpointTolerance <= StepTime[k]) StepTime[k] = breakpoint;
}

// Reads UpstreamDischarge on the output grid; writes flows.OutputIndex, flows.OutputWeight (the
// output interval holding the step's end and the position in it) and flows.UpperInflow
// [m^3/s], the upper element's outflow interpolated linearly at the step's end.
void TSimulationOrvante2007::UpperElementInflow(TPlaneStepFlows& flows) const {
  const double timeStep = Catchment.TCatchmentRec.TimeStep;
  const double t = StepTime[StepIndex];
  const int n = Trunc(t / timeStep) + 1;
  const double w = (t - (n - 1) * timeStep) / timeStep;
  flows.OutputIndex = n;
  flows.OutputWeight = w;
  flows.UpperInflow = UpstreamDischarge[n] + w * (UpstreamDischarge[n + 1] - UpstreamDischarge[n]);
}

// Node 1 of the main path carries the upper inflow Qu [m^3/s] at normal depth. Writes H2[1]
// [m], Chan.a2[1] [m^2] and VEL2[1] [m/s]; in a rill also NodeSpeed[1] and TopWidth2[1], found
// by Newton iteration on the rill section (20 iterations, relative tolerance 0.001; without
// convergence the run stops with 4005); on a sheet the depth of the flow law on Width. False
// when the run has stopped.
bool TSimulationOrvante2007::UpperBoundaryDepth(double Qu) {
  const TElement& e = CurrentElement;
  const double m = MExp;
  const double q1 = Qu / e.RillCount;  // per rill
  if (q1 <= NoTopInflow) {
    H2[1] = 0.0;
    Chan.a2[1] = 0.0;
    VEL2[1] = 0.0;
  } else if (NodeProfile.RillBottomWidth[1] > 0.0) {
    const double b = NodeProfile.RillBottomWidth[1];
    const double d0 = NodeProfile.RillDepthNode[1];
    const double z = e.RillSideSlope;
    const double P0 = 2.0 * d0 * std::sqrt(1.0 + z * z) + b;
    const double A0 = (z * d0 + b) * d0;
    const double R0 = A0 / P0;
    const double Qf = Power(R0, m) * P0 * Alpha;  // full-rill discharge
    double d = q1 <= Qf
                   ? Power(q1 / Qf, 1.0 / m) * d0
                   : Power((q1 - Qf) / Alpha / (b + NodeProfile.InterrillWidth[1]), 1.0 / m) + d0;
    TSectionValues v;
    bool converged = false;
    for (int iteration = 1; iteration <= 20 && !converged; ++iteration) {
      if (!GuardedPerimeter(1, 1, d, v, ",1")) return false;
      const double delta = (v.K * Alpha - q1) / (v.dK * Alpha);
      d = d - delta;
      converged = std::abs(delta) <= 0.001 * d;
      if (!converged && d <= 0.0) d = d + 0.5 * delta;
    }
    if (!converged) {
      // The log shows the code, then the entry's termination lines and rule.
      LogLine(FormatInteger(ecUpperBoundaryIterations));
      Report(ecUpperBoundaryIterations);
      return false;
    }
    H2[1] = d;
    NodeProfile.NodeSpeed[1] = Alpha * v.KA;
    NodeProfile.TopWidth2[1] = v.T;
    VEL2[1] = q1 / v.A;
    Chan.a2[1] = v.A;
  } else {
    NodeProfile.TopWidth2[1] = Plane1.RillSpacing;
    H2[1] = Power(Qu / (e.Width * Alpha), 1.0 / m);
    Chan.a2[1] = e.Width * H2[1];
    VEL2[1] = Qu / Chan.a2[1];
  }
  return true;
}

// With sediment: Erosn.CT[1] [m^3/m^3], the upper element's concentration interpolated at the
// step's end (0 on a dry top node), and Plane1.SedimentInflowRate [m^3/s] it carries in.
void TSimulationOrvante2007::TopSedimentInflow(const TPlaneStepFlows& flows) {
  if (Catchment.TCatchmentRec.SedimentLevel < 1) return;
  const int n = flows.OutputIndex;
  Erosn.CT[1] = 0.0;
  if (H2[1] > 0.0) {
    Erosn.CT[1] = UpstreamConcentration[n] +
                  flows.OutputWeight * (UpstreamConcentration[n + 1] - UpstreamConcentration[n]);
    Plane1.SedimentInflowRate = flows.UpperInflow * Erosn.CT[1];
  }
}

// Trace of a PlaneInfiltration call on nodes nodes of kind kind (1 interrill, 2 main path).
std::string TSimulationOrvante2007::PlaneInfiltrationTrace(int nodes, int kind) const {
  return "PlaneInfiltration(" + FormatInteger(CurrentElement.ElementNo) +
         FormatGeneral(StepRain[StepIndex]) + "," + "Plane1.QL2," + FormatInteger(nodes) + "," +
         FormatInteger(kind);
}

// Infiltration of the main path (code 1013): Plane1.QL2[1..NN] [m/s], the rain of the step
// less what each node's soil takes. False when the run has stopped.
bool TSimulationOrvante2007::MainPathInfiltration() {
  const int NN = NodeProfile.NN;
  Guarded([&] { return PlaneInfiltrationTrace(NN, 2); }, ecPlaneInfiltration,
          [&] { PlaneInfiltration(Plane1.QL2, NN, 2, StepRain[StepIndex]); });
  return !StopFlag;
}

// Depression storage, driven by the net input of the node above the outlet: a positive input
// fills the free room at flows.StorageFill [m/s] (the interrill share of the input, at most
// the room left); a loss drains flows.StorageDrain [m] back (15 % of half the loss). Updates
// Plane1.StorageRoom and Plane1.StoredDepth [m].
void TSimulationOrvante2007::DepressionStorage(TPlaneStepFlows& flows) {
  TPlaneRecord& p = Plane1;
  const double q = p.QL2[NodeProfile.NN - 1];
  if (q > 0.0 && p.StorageRoom > EmptyDepression) {
    flows.StorageFill = std::min(p.InterrillFraction * q, p.StorageRoom / DT);
    p.StorageRoom -= flows.StorageFill * DT;
    p.StoredDepth += flows.StorageFill * DT;
  } else if (q < 0.0 && p.StoredDepth > EmptyDepression) {
    flows.StorageDrain = std::min(-q * DT * 0.15 * 0.5, p.StoredDepth);
    p.StoredDepth -= flows.StorageDrain;
    p.StorageRoom += flows.StorageDrain;
  }
}

// The routed interrill strip, from the middle of an interrill area across the slope into the
// rill: its inputs, its routing, its sheet flow and, with sediment, its sediment. Writes
// flows.StripInfiltration, flows.StripVolume and flows.StripInflow (see TPlaneStepFlows), and
// Plane1.DeliveredSedimentRate [m^3/s] into the rills. False when the run has stopped.
bool TSimulationOrvante2007::InterrillStrip(TPlaneStepFlows& flows) {
  TPlaneRecord& p = Plane1;
  const int NI = p.InterrillNodeCount;
  if (!StripInputs(flows.StorageFill)) return false;
  if (StepRain[StepIndex] > 0.0 || InterrillH1[NI] > 0.0) {
    Guarded(
        [&] {
          return "Implicit(" + FormatInteger(NI) + "," + FormatInteger(CurrentElement.ElementNo) +
                 ")";
        },
        ecImplicit, [&] { Implicit(NI); });
    if (StopFlag) return false;
  }
  const double qi = StripSheetFlow(flows);
  if (Catchment.TCatchmentRec.SedimentLevel >= 1 && !StripSediment()) return false;
  flows.StripInflow = 2.0 * qi / p.SlopeRatio;
  p.DeliveredSedimentRate = p.RillInflowConcentration * flows.StripInflow * CurrentElement.Length;
  return true;
}

// Net lateral input of the strip's nodes (code 1013 for its infiltration): InterrillInput[1..NI]
// [m/s] from InterrillNetInput[2..NI + 1]; a loss shrinks to the wetted fraction of the node,
// a gain gives up the depression fill phi [m/s] and stays at 0 or above. Also VEL1 := IVEL on
// the strip's nodes. False when the run has stopped.
bool TSimulationOrvante2007::StripInputs(double phi) {
  const TElement& e = CurrentElement;
  const int NI = Plane1.InterrillNodeCount;
  Guarded([&] { return PlaneInfiltrationTrace(NI + 1, 1); }, ecPlaneInfiltration,
          [&] { PlaneInfiltration(InterrillNetInput, NI + 1, 1, StepRain[StepIndex]); });
  if (StopFlag) return false;
  for (int i = 1; i <= NI; ++i) {
    InterrillInput[i] = InterrillNetInput[i + 1];
    VEL1[i] = IVEL[i];
    if (InterrillInput[i] < -StandingWaterLoss) {
      InterrillInput[i] = WettedFraction(InterrillH2[i], e.RecessionFactor) * InterrillInput[i];
      InterrillNetInput[i + 1] = InterrillInput[i];
    } else if (phi > 0.0) {
      InterrillInput[i] = InterrillInput[i] - phi;
      if (InterrillInput[i] <= 0.0) InterrillInput[i] = 0.0;
    }
  }
  return true;
}

// The strip's sheet flow after its routing: AR1, AR2 [m^2 per m] and FlowWidth (1 m) of its
// nodes for the sediment computation, InterrillH1 := InterrillH2, flows.StripInfiltration
// [m/s] and flows.StripVolume [m^3]; with sediment FlowDepthCm, UnitDischargeCgs and the
// stream power Erosn.spow of every strip node. Returns the unit discharge [m^2/s] of the
// strip's last node, the one that enters the rill.
double TSimulationOrvante2007::StripSheetFlow(TPlaneStepFlows& flows) {
  const TElement& e = CurrentElement;
  const TPlaneRecord& p = Plane1;
  const int NI = p.InterrillNodeCount;
  const int k = StepIndex;
  const bool sediment = Catchment.TCatchmentRec.SedimentLevel >= 1;
  double S1 = 0.0;
  double S2 = 0.0;
  double qi = 0.0;  // [m^2/s] unit discharge of the strip node
  for (int i = 1; i <= NI; ++i) {
    AR2[i] = InterrillH2[i];
    AR1[i] = InterrillH1[i];
    FlowWidth[i] = 1.0;
    InterrillH1[i] = InterrillH2[i];
    if (i < NI) {
      S2 = S2 + InterrillH2[i] + InterrillH2[i + 1];
      S1 = S1 +
           (StepRain[k] - (InterrillInput[i] + InterrillInput[i + 1]) / 2.0 - flows.StorageFill) *
               InterrillSpacing / p.InterrillDistance;
    }
    qi = InterrillH2[i] * IVEL[i];
    if (sediment) {
      NodeProfile.FlowDepthCm[i] = units::CentimetresPerMetre * InterrillH2[i];
      NodeProfile.UnitDischargeCgs[i] = units::SquareCentimetresPerSquareMetre * qi;
      Erosn.spow[i] = 0.0;
      if (InterrillH2[i] > DryStripDepth) {
        Erosn.spow[i] = SheetStreamPower(Catchment.TCatchmentRec.ErosionOption, e.InterrillSlope,
                                         IVEL[i], NodeProfile.UnitDischargeCgs[i], InterrillH2[i]);
      }
    }
  }
  flows.StripInfiltration = S1;
  flows.StripVolume = InterrillSpacing * S2 * e.Length / p.SlopeRatio;
  return qi;
}

// Sediment of the strip (settling velocity at the last step's outlet concentration, then the
// sheet-flow continuity, code 1017): Plane1.RillInflowConcentration [m^3/m^3], the
// concentration of the strip's last node, which enters the rill. False when the run has
// stopped.
bool TSimulationOrvante2007::StripSediment() {
  const TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const int NI = p.InterrillNodeCount;
  const double rain = StepRain[StepIndex];
  if (!SetElementSettlingVelocity(p.PreviousConcentration, e.RillSlope)) return false;
  Guarded(
      [&] {
        return "SedimentComputation(" + FormatInteger(e.ElementNo) + "," + TraceNumber(rain) + "," +
               TraceNumber(InterrillSpacing) + "," + "AR2[]," + "AR1[]," +
               TraceNumber(p.StripLateralConcentration) + "," + FormatInteger(NI) + "0,";
      },
      ecSedimentComputation,
      [&] {
        SedimentComputation(AR2, AR1, p.PreviousConcentration, rain, InterrillSpacing,
                            p.StripLateralConcentration, NI, 0);
      });
  if (StopFlag) return false;
  p.RillInflowConcentration = Erosn.CT[NI];
  return true;
}

// Net lateral input of the main path: a node that loses water loses it only on its wetted
// part (the rill's share, or the wetted fraction of a sheet), a node that gains gives up the
// depression fill; with a routed strip the input is spread over the rill spacing and the
// strip's inflow added. Writes Plane1.QL2[1..NN] [m/s], NodeInfiltration[1..NN] [m], VEL1 :=
// VEL2 and StepInfiltration[k] [mm/h], the mean infiltration rate of the nodes, where a node
// that gains water counts with the sentinel rate 9999.
void TSimulationOrvante2007::MainPathInputs(const TPlaneStepFlows& flows) {
  const TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  const int k = StepIndex;
  const double phi = flows.StorageFill;
  const bool routed = InterrillRouting == 1;
  double infiltrationSum = 0.0;
  for (int i = 1; i <= NN; ++i) {
    const double r = WettedFraction(H1[i], e.RecessionFactor);
    if (p.QL2[i] < -StandingWaterLoss) {
      const double f = routed ? 1.0 : (p.HasRills > 0 ? NodeProfile.RillFraction[i] : r);
      p.QL2[i] = p.QL2[i] * f;
    } else {
      p.QL2[i] = p.QL2[i] - phi;
    }
    VEL1[i] = VEL2[i];
    NodeInfiltration[i] = (StepRain[k] - p.QL2[i] - phi) * DT;
    if (routed) {
      const double RS = p.RillSpacing;
      p.QL2[i] = (NodeProfile.RillBottomWidth[i] * p.QL2[i] + flows.StripInflow) / RS;
      NodeInfiltration[i] = (flows.StripInfiltration * DT * NodeProfile.InterrillWidth[i] +
                             NodeProfile.RillBottomWidth[i] * NodeInfiltration[i]) /
                            RS;
    }
    if (NodeInfiltration[i] < 0.0 || StepRain[k] < phi + p.QL2[i]) {
      infiltrationSum += 9999.0;
    } else {
      infiltrationSum += units::MillimetresPerHourPerMetrePerSecond * NodeInfiltration[i] / DT;
    }
  }
  StepInfiltration[k] = infiltrationSum / NN;
}

// Wet check: true when the main path holds water (H1 or the top node's new depth) or a dry
// node receives a net input. A dry node's input of 1e-8 m/s or less is set to 0; a dry node
// that receives water has its concentration capped at 0.3.
bool TSimulationOrvante2007::MainPathWet() {
  TPlaneRecord& p = Plane1;
  double Hs = 0.0;
  double Qs = 0.0;
  for (int i = 1; i <= NodeProfile.NN; ++i) {
    if (H1[i] > 0.0) {
      Hs += H1[i];
    } else if (p.QL2[i] <= NoNetInput) {
      p.QL2[i] = 0.0;
    } else {
      Qs += p.QL2[i];
      if (Erosn.CT[i] > MaxConcentration) Erosn.CT[i] = MaxConcentration;
    }
  }
  Hs += H2[1];
  return Hs > 0.0 || Qs > 0.0;
}

// Plane1.RainIndex moves to the next rain breakpoint once the step reaches the current one
// (within 0.0001 s).
void TSimulationOrvante2007::NextRainInterval() {
  int& j = Plane1.RainIndex;
  if (StepTime[StepIndex] >= Event.RainTime[CurrentElement.RainGauge][j] - BreakpointTolerance)
    j = j + 1;
}

// Routes the main path over the step with the implicit kinematic-wave solver (code 1015):
// H2, VEL2, Chan.a2 and the section values of nodes 2..NN. False when the run has stopped.
bool TSimulationOrvante2007::RouteMainPath() {
  const int NN = NodeProfile.NN;
  Guarded(
      [&] {
        return "Implicit(" + FormatInteger(NN) + "," + FormatInteger(CurrentElement.ElementNo) +
               ")";
      },
      ecImplicit, [&] { Implicit(NN); });
  return !StopFlag;
}

// After the routing: RillFraction of every node (rill flow width x RillCount / Width, 0
// without rills), depth, velocity and area zeroed where the depth is not positive, the areas
// AR1, AR2 [m^2] handed to the sediment computation, and OutletDischarge[k] [m^3/s] of all
// rills.
void TSimulationOrvante2007::SedimentAreasAndOutlet() {
  const TElement& e = CurrentElement;
  const int NN = NodeProfile.NN;
  for (int i = 1; i <= NN; ++i) {
    NodeProfile.RillFraction[i] =
        Plane1.CurrentRillDepth > 0.0 ? e.RillCount * FlowWidth[i] / e.Width : 0.0;
    if (!(H2[i] > 0.0)) H2[i] = VEL2[i] = Chan.a2[i] = 0.0;
    AR1[i] = Chan.a1[i];
    AR2[i] = Chan.a2[i];
  }
  OutletDischarge[StepIndex] = AR2[NN] * VEL2[NN] * e.RillCount;
}

// Unit discharge [m^2/s] of the interrill sheet beside node i of a rill whose strip is not
// routed, from the node's net input (InterrillDistance x QL2 x 10) or, without input, from the
// depth FlowDepthCm [cm] it keeps, less half the step's loss; updates FlowDepthCm[i].
double TSimulationOrvante2007::InterrillSheetDischarge(int i) {
  const double m = MExp;
  const double q = Plane1.QL2[i];
  double& depthCm = NodeProfile.FlowDepthCm[i];
  if (q > 0.0) {
    const double x = Plane1.InterrillDistance * q * 10.0;
    depthCm = Power(x / Alpha / InterrillAlphaRatio, 1.0 / m) * units::CentimetresPerMetre;
    return x;
  }
  if (AR2[i] > 0.0) {
    depthCm = depthCm + 0.5 * q * DT;
    if (depthCm > 0.0) {
      return Power(depthCm / units::CentimetresPerMetre, m) * InterrillAlphaRatio * Alpha;
    }
  }
  depthCm = 0.0;
  return 0.0;
}

// Stream power Erosn.spow of every main-path node for the sediment computation, from the
// node's velocity smoothed with its neighbours: sheet flow by SheetStreamPower (with
// FlowDepthCm and UnitDischargeCgs), rills by slope x node speed x 100 (with FlowWidth :=
// TopWidth2, RillFlowDepth := H2 and, beside unrouted strips, the sheet's UnitDischargeCgs).
void TSimulationOrvante2007::MainPathStreamPower() {
  const TElement& e = CurrentElement;
  const TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  const bool sheetBeside = p.HasRills == 1 && InterrillRouting != 1;
  for (int i = 1; i <= NN; ++i) {
    double v = VEL2[1];
    if (i == NN) {
      v = (VEL2[NN - 1] + VEL2[NN]) / 2.0;
    } else if (i > 1) {
      v = (2.0 * VEL2[i] + VEL2[i - 1] + VEL2[i + 1]) / 4.0;
    }
    if (p.HasRills <= 0) {
      NodeProfile.FlowDepthCm[i] = units::CentimetresPerMetre * H2[i];
      if (NodeProfile.FlowDepthCm[i] > DrySheetDepthCm) {
        NodeProfile.UnitDischargeCgs[i] = v * H2[i] * units::SquareCentimetresPerSquareMetre;
        Erosn.spow[i] = SheetStreamPower(Catchment.TCatchmentRec.ErosionOption, e.RillSlope, v,
                                         NodeProfile.UnitDischargeCgs[i], H2[i]);
      } else {
        Erosn.spow[i] = 0.0;
      }
    } else {
      FlowWidth[i] = NodeProfile.TopWidth2[i];
      if (sheetBeside) {
        NodeProfile.UnitDischargeCgs[i] =
            units::SquareCentimetresPerSquareMetre * std::max(InterrillSheetDischarge(i), 0.0);
      }
      Erosn.spow[i] = e.RillSlope * NodeProfile.NodeSpeed[i] * 100.0;
      NodeProfile.RillFlowDepth[i] = H2[i];
    }
  }
}

// Lateral input [m^2/s] into the rills for their sediment: beside unrouted strips the sheet's
// discharge at the outlet node from both sides (and flows.StripVolume := 0: that sheet holds
// no routed water), the routed strip's inflow, else 0.
double TSimulationOrvante2007::RillLateralInput(TPlaneStepFlows& flows) const {
  const TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  const double m = MExp;
  double qL = 0.0;
  if (p.HasRills == 1 && InterrillRouting != 1) {
    if (p.QL2[NN] > 0.0) {
      qL = 2.0 * (p.InterrillDistance * p.QL2[NN] * 10.0) / p.SlopeRatio;
    } else if (AR2[NN] > 0.0) {
      qL = NodeProfile.FlowDepthCm[NN] > 0.0
               ? 2.0 *
                     (Power(NodeProfile.FlowDepthCm[NN] / units::CentimetresPerMetre, m) *
                      InterrillAlphaRatio * Alpha) /
                     p.SlopeRatio
               : 2.0 * p.QL2[NN];
    }
    flows.StripVolume = 0.0;
  } else if (InterrillRouting == 1) {
    qL = flows.StripInflow;
  }
  return qL;
}

// The sediment continuity of the main path (code 1017) with lateral input qL [m^2/s] into
// the rills: see SedimentComputation. False when the run has stopped.
bool TSimulationOrvante2007::MainPathSweep(double qL) {
  const TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  Guarded(
      [&] {
        return "SedimentComputation(" + FormatInteger(e.ElementNo) + "," + TraceNumber(qL) + "," +
               TraceNumber(DX) + "," + "ar2[]," + "ar1[]," +
               TraceNumber(p.RillInflowConcentration) + "," + FormatInteger(NN) + "," +
               FormatInteger(p.HasRills);
      },
      ecSedimentComputation,
      [&] {
        SedimentComputation(AR2, AR1, p.PreviousConcentration, qL, DX, p.RillInflowConcentration,
                            NN, p.HasRills);
      });
  return !StopFlag;
}

// Sediment of the main path: stream power, lateral input and its sediment continuity (a dry
// step, dry says so, that repeats the dry sweep of the step before keeps that sweep's values
// instead: RepeatsDrySweep); then StepTable[k].Concentration [m^3/m^3] at the outlet,
// SedimentYield [kg] of the step (mean of the two ends' sediment discharges),
// Plane1.SedimentInVolume [m^3], Plane1.LateralInput [m^2/s] and, without rills,
// Plane1.DeliveredSedimentRate [m^3/s]. False when the run has stopped.
bool TSimulationOrvante2007::MainPathSediment(TPlaneStepFlows& flows, bool dry) {
  const TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  const int k = StepIndex;
  std::optional<TDrySweepInputs> dryInputs;
  const bool repeated = RepeatsDrySweep(dry, dryInputs);
  if (StopFlag) return false;
  if (!repeated) MainPathStreamPower();
  const double qL = RillLateralInput(flows);
  if (!repeated) {
    if (!MainPathSweep(qL)) return false;
    KeepDrySweepInputs(dryInputs);
  }
  StepTable[k].Concentration = Erosn.CT[NN];
  const double sedimentDischarge = (StepTable[k - 1].Concentration * OutletDischarge[k - 1] +
                                    StepTable[k].Concentration * OutletDischarge[k]) /
                                   2.0;
  if (p.HasRills <= 0) p.DeliveredSedimentRate = sedimentDischarge;
  SedimentYield += e.SpecificGravity * sedimentDischarge * 1000.0 * DT;
  p.SedimentInVolume += p.SedimentInflowRate * DT;
  p.LateralInput = qL;
  return true;
}

// Water balance of the plane after the step [m^3]: rain, run-on and outflow volumes of the
// step added to their sums, StoredVolume (water on the main path, on the strips and in the
// depressions) and the infiltrated volume (nodes trapezoidal in space, plus the depression
// drain) added to CumulativeInfiltrationVolume and to OutflowVolume.
void TSimulationOrvante2007::StepWaterBalance(const TPlaneStepFlows& flows) {
  const TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  const int k = StepIndex;
  p.RainVolume += e.Length * StepRain[k] * e.Width * DT;
  p.RunOnVolume += (AR2[1] * VEL2[1] + AR1[1] * VEL1[1]) / 2.0 * DT * e.RillCount;
  const double outflow = (OutletDischarge[k] + OutletDischarge[k - 1]) / 2.0 * DT;
  p.InflowVolume = p.RunOnVolume + p.RainVolume;
  p.OutflowVolume += outflow;
  double I = (NodeInfiltration[1] + NodeInfiltration[NN]) / 2.0;
  double As = (AR2[1] + AR2[NN]) / 2.0;
  for (int i = 2; i <= NN - 1; ++i) {
    I += NodeInfiltration[i];
    As += AR2[i];
  }
  p.StoredVolume = (As * DX + flows.StripVolume) * e.RillCount + e.Width * p.StoredDepth * e.Length;
  const double infiltrated = I * DX * e.Width + e.Width * flows.StorageDrain * e.Length;
  p.CumulativeInfiltrationVolume += infiltrated;
  p.OutflowVolume += infiltrated;
}

// Rill width adjustment, with sediment on a plane with rills: smda [m^2] gathers every node's
// bed change; where it exceeds 5 % of the full-rill area, and at every node at the end of the
// event, the node's rill section is adjusted. False when the run has stopped.
bool TSimulationOrvante2007::RillAdjustment() {
  const TElement& e = CurrentElement;
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  if (header.SedimentLevel < 1 || !(e.InputRillWidth > NoRillWidth)) return true;
  const bool eventEnd = StepTime[StepIndex] >= header.SimulationTime - EventEndTolerance;
  for (int i = 1; i <= NodeProfile.NN; ++i) {
    smda[i] += Erosn.DZ[i];
    if (std::abs(smda[i]) > RillChangeFraction * RillArea[i] || eventEnd) {
      if (!AdjustRillNode(i)) return false;
    }
  }
  return true;
}

// Adjusts the rill section of node i to its bed change (RillWidth, code 1021), then its
// full-rill area RillArea[i] [m^2] and the depth H2[i] [m] that holds the node's flow area in
// the new section (code 1024): water above the full rill spills over the interrill strips
// beside it. Clears smda[i]. False when the run has stopped.
bool TSimulationOrvante2007::AdjustRillNode(int i) {
  const TElement& e = CurrentElement;
  Guarded(
      [&] {
        return "RillWidth(" + FormatInteger(e.ElementNo) + "," + FormatInteger(i) + "," + "smda[]";
      },
      ecRillWidth, [&] { RillWidth(i, smda); });
  if (StopFlag) return false;
  const double b = NodeProfile.RillBottomWidth[i];
  const double d = NodeProfile.RillDepthNode[i];
  RillArea[i] = (e.RillSideSlope * d + b) * d;
  const bool spills = AR2[i] > RillArea[i];
  const double bottom = spills ? 2.0 * d * e.RillSideSlope + b : b;
  const double side = spills ? 1.0 / e.InterrillSlope : e.RillSideSlope;
  const double area = spills ? AR2[i] - RillArea[i] : AR2[i];
  double depth = 0.0;
  Guarded(
      [&] {
        return "TrapezoidDepth(" + TraceNumbers({bottom, side, area});
      },
      ecTrapezoidDepth,
      [&] {
        // A rill filled up (kept filled) is a flat node: the routing sees the sheet on
        // the interrill width there, and the depth must hold the same area.
        depth = d <= FlatRillDepth ? AR2[i] / NodeProfile.InterrillWidth[i]
                                   : TrapezoidDepth(bottom, side, area);
      });
  if (StopFlag) return false;
  H2[i] = spills && d > FlatRillDepth ? d + depth : depth;
  smda[i] = 0.0;
  return true;
}

// Bed volumes of the step [m^3 of soil]: Plane1.SheetBedVolume of the sheet flow (or, on
// rills beside unrouted strips, minus the sediment delivered to them), Plane1.RillBedVolume
// of the rills, and Plane1.DeliveredSedimentVolume from the interrill areas into the rills;
// the routed strip's volumes are scaled from one strip to the whole plane.
void TSimulationOrvante2007::StepBedVolumes() {
  const TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const int NN = NodeProfile.NN;
  const bool routed = InterrillRouting == 1;
  if (routed || p.HasRills <= 0) {
    const int nodes = routed ? p.InterrillNodeCount : NN;
    const double spacing = routed ? InterrillSpacing : DX;
    double sum = 0.0;
    for (int i = 2; i <= nodes; ++i) sum += Erosn.DINET[i];
    p.SheetBedVolume = (1.0 - e.Porosity) * sum * spacing * e.RillCount;
    p.DeliveredSedimentVolume += p.DeliveredSedimentRate * DT * std::max(e.RillCount, 1.0);
  } else {
    p.DeliveredSedimentVolume += CINT * p.LateralInput * e.Length * e.RillCount * DT;
    p.SheetBedVolume = -p.DeliveredSedimentVolume;
  }
  p.RillBedVolume = 0.0;
  if (e.InputRillWidth > NoRillWidth) {
    if (routed) {
      p.SheetBedVolume = 2.0 * p.SheetBedVolume * e.Length / p.SlopeRatio;
    }
    double sum = 0.0;
    for (int i = 2; i <= NN; ++i) sum += Erosn.DRLNET[i];
    p.RillBedVolume = (1.0 - e.Porosity) * e.RillCount * DX * sum;
  }
}

// Plane1.BalanceError [%] of the water balance so far (0 while less than 1e-8 m^3 came in),
// Plane1.PreviousConcentration := the outlet concentration of the step, and WaterViscosity
// [m^2/s] of water carrying that concentration.
void TSimulationOrvante2007::StepBalanceErrorAndViscosity() {
  TPlaneRecord& p = Plane1;
  p.BalanceError = std::abs(p.InflowVolume) > NoInflowVolume
                       ? units::PercentPerFraction *
                             (p.InflowVolume - p.OutflowVolume - p.StoredVolume) / p.InflowVolume
                       : 0.0;
  p.PreviousConcentration = StepTable[StepIndex].Concentration;
  const double c = p.PreviousConcentration;
  const double nu0 = WaterViscosityAt(Catchment.TCatchmentRec.AirTemperature);
  WaterViscosity = c > ClearWaterConcentration ? SedimentLadenViscosity(nu0, c) : nu0;
}

// The next step: StepIndex + 1, its scheduled end one TimeStep later, and the new level of
// areas and depths becomes the old one.
void TSimulationOrvante2007::AdvanceStep() {
  const int k = StepIndex;
  StepIndex = k + 1;
  StepTime[k + 1] = StepTime[k] + Catchment.TCatchmentRec.TimeStep;
  for (int i = 1; i <= NodeProfile.NN; ++i) {
    Chan.a1[i] = Chan.a2[i];
    H1[i] = H2[i];
  }
}

void TSimulationOrvante2007::Unify(int, int Start, int LastStep, int Count) {
  const double timeStep = Catchment.TCatchmentRec.TimeStep;
  UnifiedDischarge[Start] = OutletDischarge[1];
  UnifiedConcentration[Start] = StepTable[1].Concentration;
  double t = 0.0;
  int j = 1;
  for (int n = Start + 1; n <= Start + Count - 1; ++n) {
    t = t + timeStep;
    while (StepTime[j] < t) j = j + 1;
    if (std::abs(StepTime[j] - t) <= UnifyTolerance) {
      UnifiedDischarge[n] = OutletDischarge[j];
      UnifiedConcentration[n] = StepTable[j].Concentration;
    } else {
      const double f = (t - StepTime[j - 1]) / (StepTime[j] - StepTime[j - 1]);
      UnifiedDischarge[n] =
          OutletDischarge[j - 1] + f * (OutletDischarge[j] - OutletDischarge[j - 1]);
      UnifiedConcentration[n] = StepTable[j - 1].Concentration +
                                f * (StepTable[j].Concentration - StepTable[j - 1].Concentration);
    }
  }
  UnifiedDischarge[Start + Count] = OutletDischarge[LastStep];
  UnifiedConcentration[Start + Count] = StepTable[LastStep].Concentration;
}

}  // namespace orvante
