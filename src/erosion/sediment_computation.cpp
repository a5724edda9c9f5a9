// Sediment continuity along one flow path for one time step:
//   d(A C)/dt + d(Q C)/dx = e
// with flow area A, discharge Q = A V, volumetric concentration C and the net exchange e with
// the bed and the sides (lateral input of splash and inflow, hydraulic erosion, deposition),
// on a four-point implicit scheme: explicit in the upstream node, implicit in the node itself,
// so one sweep from the top node down solves the step. The bed change of every node and the
// suspended volume are updated, and the values the next step needs are saved.
//
// Flow kinds: 0 sheet flow (a plane without rills, or the interrill strip), 1 rill flow,
// 2 channel flow. The previous-step arrays are kept per flow class (1 sheet, 2 rill or channel)
// and, like QLatOld, CLatOld and BetaLast, carry over from one element to the next within a
// run, so an element's first step starts from what the previous element of its class left.
//
// Units: areas m^2 (m^2/m for sheet flow), velocities m/s, concentrations m^3/m^3, bed
// changes m of soil, settling velocity m/s.
#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "base/units.h"
#include "erosion/process_rates.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"

namespace orvante {

namespace {

// [m^2, or m for sheet flow] A flow area at or below this is a dry node.
constexpr double DryFlowArea = 1e-5;
// [m^2, or m] Flow below this area (depth) carries only the finer part of the particles.
constexpr double ShallowFlowArea = 0.002;
// [m/s] A net input above this onto a dry sheet-flow node brings splash into it.
constexpr double NoNetRainInput = 1e-6;

}  // namespace

double TSimulationOrvante2007::PathToElementFactor(int Kind) const {
  const TElement& el = CurrentElement;
  if (Kind == 2) return 1.0;  // one channel section
  // The routed interrill strip is a sheet of unit width on both sides of every rill.
  if (Kind == 0 && InterrillPass >= 1) return 2.0 * el.Length / Plane1.SlopeRatio * el.RillCount;
  return el.RillCount;  // the rills side by side, or the sheet of a plane without rills
}

double TSimulationOrvante2007::ShallowFlowMedian(double A2) {
  constexpr double largestDiameter = 2000.0;  // [um]
  constexpr double spreadFactor = 1.2;        // [-] ln(dMax / D50) / sigma
  TTruncatedMedianTable& table = Erosn.ShallowFlowMedian;
  const double d50 = CurrentElement.D50;
  if (!table.Describes(d50, largestDiameter, spreadFactor)) {
    table = TTruncatedMedianTable(d50, largestDiameter, spreadFactor);
  }
  return table.Median(units::MicrometresPerMetre * A2);
}

// One sweep from the top node down: the transport capacity of every node, the lateral and
// splash inputs of the flow kind, then node by node the exchange with the bed, the new
// concentration, the suspended volume and the bed change; last the dry top node's exchange,
// the sediment the concentration cap removed, and the values the next step needs.
void TSimulationOrvante2007::SedimentComputation(const TNodeArray<double>& AH,
                                                 const TNodeArray<double>& A1, double Conc,
                                                 double QLat, double DXp, double& CLat, int N,
                                                 int Kind) {
  TSedimentSweep s{.AH = AH,
                   .A1 = A1,
                   .Conc = Conc,
                   .QLat = QLat,
                   .DXp = DXp,
                   .N = N,
                   .Kind = Kind,
                   .Class = std::min(Kind + 1, 2)};
  if (!PathTransportCapacity(s)) return;
  if (Kind == 0 ? !SheetFlowInputs(s) : !RillOrChannelInputs(s, CLat)) return;
  s.vs = VSET;
  for (int j = 1; j <= N; ++j) {
    if (!SedimentNode(s, j)) return;
  }
  // A dry top node exchanges at the capacity deficit (at the settling velocity of the last
  // node).
  if (AH[1] <= DryFlowArea && Erosn.CT[1] <= 0.0) {
    s.E[1] = s.vs * FlowWidth[1] * (Erosn.cmx[1] - Erosn.CT[1]) + Erosn.SEDIN[1];
  }
  // [kg] A sediment volume of the path [m^3] as a mass on the whole element.
  const auto elementMass = [&](double volume) {
    return volume * PathToElementFactor(Kind) * CurrentElement.SpecificGravity *
           units::WaterDensity;
  };
  CurrentSummary.CapRemovedSediment += elementMass(s.CapRemoved);
  CurrentSummary.SuspendedSediment += elementMass(s.Suspended);
  SaveSedimentStep(s);
}

// Transport-capacity concentrations Erosn.cmx[1..N] [m^3/m^3] of the path's flow kind from
// its stream power (code 1020). False when the run has stopped.
bool TSimulationOrvante2007::PathTransportCapacity(const TSedimentSweep& s) {
  Guarded(
      [&] {
        return "TransportCapacity(" + FormatInteger(s.Kind) + "," + "Erosn.spow[]," + "ah[]," +
               FormatInteger(CurrentElement.ElementNo) + "," + FormatInteger(1) + "," +
               FormatInteger(s.N) + "," + "Erosn.cmx[])";
      },
      ecTransportCapacity,
      [&] { TransportCapacity(s.Kind, Erosn.spow, s.Conc, 1, s.N, Erosn.cmx); });
  return !StopFlag;
}

// Splash input Erosn.SEDIN[1..N] of the path (code 1018). False when the run has stopped.
bool TSimulationOrvante2007::PathSplash(const TSedimentSweep& s) {
  Guarded(
      [&] {
        return "SplashDetachment(" + FormatInteger(CurrentElement.ElementNo) + "," +
               FormatInteger(s.N) + "," + FormatInteger(s.Kind) + ")";
      },
      ecSplashDetachment, [&] { SplashDetachment(s.N, s.Kind, s.Conc); });
  return !StopFlag;
}

// Sheet flow: splash input (none where the soil is eroded down to the non-erodible layer);
// a dry node receiving rain starts from the concentration of splash over settling plus input
// (COLD, and CT[1] of a dry top node); Deposit [m of bed volume] and V2 [m/s] (the strip's
// IVEL while it is computed) of every node. False when the run has stopped.
bool TSimulationOrvante2007::SheetFlowInputs(TSedimentSweep& s) {
  const TElement& el = CurrentElement;
  const int k = s.Class;
  const double vs0 = VSET;
  if (!PathSplash(s)) return false;
  for (int j = 1; j <= s.N; ++j) {
    if (el.NonErodibleDepth <= -Erosn.DINET[j]) Erosn.SEDIN[j] = 0.0;
    if (s.A1[j] <= DryFlowArea && Plane1.QL2[j] > NoNetRainInput) {
      Erosn.COLD[j][k] = Erosn.SEDIN[j] / (vs0 + Plane1.QL2[j]);
    }
    if (j == 1 && s.AH[1] <= DryFlowArea && Erosn.CT[1] <= 0.0) {
      Erosn.CT[1] = Erosn.SEDIN[1] / (vs0 + Plane1.QL2[1]);
    }
    s.Deposit[j] = (1.0 - el.Porosity) * Erosn.DINET[j];
    s.V2[j] = InterrillPass >= 1 ? IVEL[j] : VEL2[j];
  }
  return true;
}

// Rill and channel flow: Deposit and V2 of every node; for rills the bottom splash and the
// interrill inflow QLat at concentration CLat (CINT when the strip is not routed; QLatOld and
// CLatOld keep them for the next step), for a channel the lateral inflow of this and the
// previous step; then Erosn.SEDIN[1..N] per unit path length (splash over the bottom width
// Wb plus the lateral input) and the top node's concentrations when it is dry. False when the
// run has stopped.
bool TSimulationOrvante2007::RillOrChannelInputs(TSedimentSweep& s, double& CLat) {
  const TElement& el = CurrentElement;
  const int k = s.Class;
  const double vs0 = VSET;
  for (int j = 1; j <= s.N; ++j) {
    s.Deposit[j] = (1.0 - el.Porosity) * Erosn.DRLNET[j];
    Erosn.SEDIN[j] = 0.0;
    s.V2[j] = VEL2[j];
  }
  if (s.Kind == 1) {
    if (!PathSplash(s)) return false;
    if (InterrillRouting <= 0) CLat = CINT;
    s.qN = s.QLat;
    s.qO = QLatOld;
    s.LateralNew = CLat * s.qN;
    s.LateralOld = CLatOld * QLatOld;
    s.InOld1 = Erosn.SEDINOLD[1][k];
    s.Wb = NodeProfile.RillBottomWidth[1];
    CLatOld = CLat;
    QLatOld = s.qN;
  } else {
    s.qN = LateralInflow[StepIndex];
    s.qO = LateralInflow[StepIndex - 1];
    const double cN = LateralConcentration[StepIndex];
    const double cO = LateralConcentration[StepIndex - 1];
    s.InNew1 = s.qN * cN;
    s.InOld1 = s.qO * cO;
    s.Wb = BottomRatio;
  }
  for (int j = 1; j <= s.N; ++j) Erosn.SEDIN[j] = s.Wb * Erosn.SEDIN[j] + CLat * s.QLat;
  if (s.Kind == 1) s.InNew1 = Erosn.SEDIN[1];
  if (s.A1[1] <= DryFlowArea) Erosn.COLD[1][k] = s.InOld1 / (s.Wb * vs0 + s.qO);
  if (s.AH[1] <= DryFlowArea) Erosn.CT[1] = s.InNew1 / (s.Wb * vs0 + s.qN);
  return true;
}

// Node j of the sweep: its settling velocity s.vs [m/s] (very shallow flow carries only the
// finer part of the particle-size distribution), the new concentration Erosn.CT[j] and net
// exchange s.E[j] (a dry node has none and keeps its old concentration when its area grew),
// the suspended volume between it and the node above, its bed change; then it becomes the
// upstream node of the next. False when the run has stopped.
bool TSimulationOrvante2007::SedimentNode(TSedimentSweep& s, int j) {
  const TElement& el = CurrentElement;
  const double A2 = s.AH[j];
  const double C1 = Erosn.COLD[j][s.Class];
  s.vs = VSET;
  if (DryFlowArea < A2 && A2 < ShallowFlowArea) {
    // The sweep's water and sediment are the same at every node: their terms are computed at
    // the first shallow node.
    if (!s.ShallowSettling) {
      s.ShallowSettling.emplace(s.Conc, el.SpecificGravity, WaterViscosity, el.RillSlope,
                                Catchment.TCatchmentRec.AirTemperature);
    }
    s.vs = s.ShallowSettling->Velocity(ShallowFlowMedian(A2));
  }
  const bool stable = Model.SedimentExchange == TSedimentExchange::Stable;
  const double F = A2 > DryFlowArea ? NearBedFactor(s.vs, A2, el.RillSlope, stable) : 1.0;
  if (A2 < DryFlowArea) {
    if (j > 1) Erosn.CT[j] = 0.0;
    if (A2 > s.A1[j]) Erosn.CT[j] = C1;
    s.E[j] = 0.0;
  } else if (!WetNodeExchange(s, j, F)) {
    return false;
  }
  const double Seg = j == 1 ? 0.0 : (A2 * Erosn.CT[j] + s.A2p * Erosn.CT[j - 1]) * 0.5 * s.DXp;
  s.Suspended += Seg;
  NodeBedChange(s, j);
  s.A2p = A2;
  s.A1p = s.A1[j];
  s.V2p = s.V2[j];
  s.V1p = VEL1[j];
  s.C1p = C1;
  return true;
}

// Exchange and concentration of a wet node j with near-bed factor F: the detachment efficiency
// beta (1 under deposition, else from the capacity deficit; a deposit, a zero capacity or a
// bed eroded to the non-erodible layer keep the last node's), the exchange of splash or
// lateral input plus the capacity deficit at rate beta vs W, and below the top node the
// four-point scheme's concentration, held in [0, 0.3] with what the cap takes booked in
// s.CapRemoved [m^3 per path]. Writes Erosn.CT[j], s.E[j] and BetaLast. A flow area that is
// not positive stops the run (ecNegativeDepth). False when the run has stopped.
bool TSimulationOrvante2007::WetNodeExchange(TSedimentSweep& s, int j, double F) {
  const TElement& el = CurrentElement;
  const int k = s.Class;
  const double theta = el.LengthWeight;
  const double dt = DT;
  const double A2 = s.AH[j];
  const double A1j = s.A1[j];
  const double V2j = s.V2[j];
  const double V1j = VEL1[j];
  const double C1 = Erosn.COLD[j][k];
  const TNodeArray<double>& W = FlowWidth;
  double Erodible = 1.0;
  // A deposit thicker than one step of the previous exchange is not protected by rocks.
  if (s.Deposit[j] <= Erosn.EOLD[j][k] * dt) Erodible = 1.0 - el.RockCover;
  double beta = 0.0;
  if (Erosn.CMXOLD[j][k] <= F * C1) {
    beta = 1.0;  // deposition
  } else if (s.Deposit[j] > 0.0 || Erosn.cmx[j] <= 0.0) {
    beta = BetaLast;
  } else if (s.Kind == 0 && el.NonErodibleDepth < -Erosn.DINET[j]) {
    Erodible = 0.0;
    beta = BetaLast;
  } else {
    const double x = (Erosn.CMXOLD[j][k] - F * C1) / Erosn.cmx[j];
    Guarded(
        [&] { return "ErosionCoefficientBeta(" + TraceNumber(x) + "," + TraceNumber(el.Cohesion); },
        ecErosionCoefficientBeta, [&] { beta = ErosionCoefficientBeta(x, COHEFF); });
    if (StopFlag) return false;
  }
  BetaLast = beta;
  if (!(A2 > 0.0)) {
    Report(ecNegativeDepth);
    return false;
  }
  const double excess = std::max(Erosn.cmx[j] - F * C1, 0.0);  // capacity deficit
  const double cgW = beta * s.vs * Erodible * W[j];
  const double input = s.Kind == 0 ? Erodible * Erosn.SEDIN[j] : Erosn.SEDIN[j];  // splash, lateral
  double e = input + excess * cgW;
  if (j >= 2) {
    const double R1 = (1.0 - theta) * Erosn.EOLD[j][k] + theta * e;
    const double R2 = A1j * C1 / dt;
    const double R3 = (theta * s.A2p * Erosn.CT[j - 1] * s.V2p -
                       (1.0 - theta) * (A1j * C1 * V1j - s.A1p * s.C1p * s.V1p)) /
                      s.DXp;
    const double D = 1.0 / dt + theta * V2j / s.DXp;
    const double storeAndLoss = D * A2 + theta * cgW;  // [m^2/s] per unit concentration
    double C = (R2 + R1 + R3) / storeAndLoss;
    if (Model.SedimentExchange == TSedimentExchange::Stable) {
      // The capacity deficit cmx - F C at the new level, where the original exchange takes
      // the old concentration: with deposition fast against the storage (vs W dt / A
      // large) the old-level deficit makes the concentration alternate between two levels
      // from step to step. The deficit is piecewise linear in C: try the eroding branch
      // (deficit positive), else the node only deposits.
      const double known = R2 + R3 + (1.0 - theta) * Erosn.EOLD[j][k] + theta * input;
      const double eroding =
          (known + theta * cgW * Erosn.cmx[j]) / (storeAndLoss + theta * cgW * F);
      C = F * eroding < Erosn.cmx[j] ? eroding : known / storeAndLoss;
      e = input + cgW * std::max(Erosn.cmx[j] - F * C, 0.0);
    }
    Erosn.CT[j] = std::clamp(C, 0.0, MaxConcentration);
    // The cap takes (C - 0.3) times what the node stores, passes on and deposits.
    if (C > MaxConcentration) s.CapRemoved += (C - MaxConcentration) * storeAndLoss * dt * s.DXp;
  }
  s.E[j] = e - cgW * Erosn.CT[j];
  return true;
}

// Bed change Erosn.DZ[j] [m of soil] of node j, positive for erosion, from the exchange of
// both time levels less the lateral input (rills: the share of the wetted section that is
// rill bed; a channel paved with rock is never lowered), taken off the accumulated bed change
// (DINET of sheet flow, DRLNET of rills and channels).
void TSimulationOrvante2007::NodeBedChange(const TSedimentSweep& s, int j) {
  const TElement& el = CurrentElement;
  const int k = s.Class;
  const double theta = el.LengthWeight;
  const double dt = DT;
  const double phi = el.Porosity;
  const double A2 = s.AH[j];
  const TNodeArray<double>& W = FlowWidth;
  Erosn.DZ[j] = 0.0;
  if (s.Kind <= 1) {
    if (A2 > DryFlowArea) {
      double f = 1.0;  // share of the wetted section that is rill bed
      const double b = NodeProfile.RillBottomWidth[j];
      const double d = NodeProfile.RillDepthNode[j];
      if (s.Kind == 1 && W[j] > b && d > 0.0) {
        f = std::min(1.0, (2.0 * (1.0 + el.RillSideSlope) * d + b) / (2.0 * d + W[j]));
      }
      Erosn.DZ[j] =
          ((Erosn.EOLD[j][k] - s.LateralOld) * (1.0 - theta) + (s.E[j] - s.LateralNew) * theta) *
          f * dt / (1.0 - phi);
    }
    TNodeArray<double>& NET = s.Kind == 0 ? Erosn.DINET : Erosn.DRLNET;
    NET[j] -= Erosn.DZ[j];
  } else {
    if (A2 > DryFlowArea) {
      Erosn.DZ[j] = ((Erosn.EOLD[j][k] - Erosn.SEDINOLD[j][k]) * (1.0 - theta) +
                     (s.E[j] - Erosn.SEDIN[j]) * theta) *
                    dt / (1.0 - phi);
    }
    if (el.RockCover > 0.99 && Erosn.DZ[j] < 0.0) Erosn.DZ[j] = 0.0;
    Erosn.DRLNET[j] -= Erosn.DZ[j];
  }
}

// The values the next step of this flow class reads: EOLD (0 below the top where no
// sediment is left), SEDINOLD, CMXOLD and COLD of every node.
void TSimulationOrvante2007::SaveSedimentStep(const TSedimentSweep& s) {
  const int k = s.Class;
  for (int j = 1; j <= s.N; ++j) {
    Erosn.EOLD[j][k] = (j >= 2 && Erosn.CT[j] <= 0.0) ? 0.0 : s.E[j];
    Erosn.SEDINOLD[j][k] = Erosn.SEDIN[j];
    Erosn.CMXOLD[j][k] = Erosn.cmx[j];
    Erosn.COLD[j][k] = Erosn.CT[j];
  }
}

}  // namespace orvante
