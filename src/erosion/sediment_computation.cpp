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
#include <numbers>

#include "base/number_format.h"
#include "base/units.h"
#include "erosion/process_rates.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"

namespace orvante {

namespace msg = orvante2007messages;

namespace {

// [m^3/m^3] The concentration the continuity holds every computed node at or below.
constexpr double MaxConcentration = 0.3;

// Ratio of the near-bed to the depth-mean concentration for settling velocity vs [m/s] in
// flow of area (depth) a2 on slope s: Z = vs / (0.41 u* (1 + (vs / u*)^2)) with
// u* = sqrt(a2 g s), F = 9^Z sin(pi Z) / (pi Z).
double NearBedFactor(double vs, double a2, double s) {
  const double ustar = std::sqrt(a2 * 9.81 * s);
  const double Z = vs / (0.41 * ustar * (1.0 + (vs / ustar) * (vs / ustar)));
  return std::pow(9.0, Z) * std::sin(std::numbers::pi * Z) / (std::numbers::pi * Z);
}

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

void TSimulationOrvante2007::SedimentComputation(const TNodeArray<double>& AH,
                                                 const TNodeArray<double>& A1, double Conc,
                                                 double QLat, double DXp, double& CLat, int N,
                                                 int Kind) {
  const TElement& el = CurrentElement;
  const double theta = el.LengthWeight;
  const double dt = DT;
  const double phi = el.Porosity;
  const int k = std::min(Kind + 1, 2);  // flow class
  const double vs0 = VSET;
  TNodeArray<double>& W = FlowWidth;
  TNodeArray<double>& NET = Kind == 0 ? Erosn.DINET : Erosn.DRLNET;

  // 1. Set-up.
  const double RockFree = 1.0 - el.RockCover;
  Erosn.STORR = 0.0;
  double LateralOld = 0.0;
  double LateralNew = 0.0;

  // 2. Transport capacity of every node.
  Guarded(
      [&] {
        return "TransportCapacity(" + FormatInteger(Kind) + "," + "Erosn.spow[]," + "ah[]," +
               FormatInteger(el.ElementNo) + "," + FormatInteger(1) + "," + FormatInteger(N) + "," +
               "Erosn.cmx[])";
      },
      1020, msg::applicationterminated,
      [&] { TransportCapacity(Kind, Erosn.spow, Conc, 1, N, Erosn.cmx); });
  if (StopFlag) return;

  const auto splash = [&] {
    Guarded(
        [&] {
          return "SplashDetachment(" + FormatInteger(el.ElementNo) + "," + FormatInteger(N) + "," +
                 FormatInteger(Kind) + ")";
        },
        1018, msg::applicationterminated, [&] { SplashDetachment(N, Kind, Conc); });
  };

  TNodeArray<double> Deposit;  // [m] deposit of the node, in bed volume
  TNodeArray<double> V2;       // [m/s] velocity at the new time level
  TNodeArray<double> E;        // net exchange of the node
  double InOld1 = 0.0, InNew1 = 0.0, qN = 0.0, qO = 0.0, Wb = 0.0;

  if (Kind == 0) {
    // 3. Sheet flow: splash, lateral input onto dry nodes, the top node.
    splash();
    if (StopFlag) return;
    for (int j = 1; j <= N; ++j) {
      // Soil eroded down to the non-erodible layer gives no splash.
      if (el.NonErodibleDepth <= -Erosn.DINET[j]) Erosn.SEDIN[j] = 0.0;
      if (A1[j] <= 1e-5 && Plane1.QL2[j] > 1e-6) {
        Erosn.COLD[j][k] = Erosn.SEDIN[j] / (vs0 + Plane1.QL2[j]);
      }
      if (j == 1 && AH[1] <= 1e-5 && Erosn.CT[1] <= 0.0) {
        Erosn.CT[1] = Erosn.SEDIN[1] / (vs0 + Plane1.QL2[1]);
      }
      Deposit[j] = (1.0 - phi) * Erosn.DINET[j];
      V2[j] = InterrillPass >= 1 ? IVEL[j] : VEL2[j];
    }
  } else {
    // 4. Rill and channel flow.
    for (int j = 1; j <= N; ++j) {
      Deposit[j] = (1.0 - phi) * Erosn.DRLNET[j];
      Erosn.SEDIN[j] = 0.0;
      V2[j] = VEL2[j];
    }
    if (Kind == 1) {
      // 5. Rill-bottom splash and the inflow from the interrill areas.
      splash();
      if (StopFlag) return;
      if (InterrillRouting <= 0) CLat = CINT;
      qN = QLat;
      qO = QLatOld;
      LateralNew = CLat * qN;
      LateralOld = CLatOld * QLatOld;
      InOld1 = Erosn.SEDINOLD[1][k];
      Wb = NodeProfile.RillBottomWidth[1];
      CLatOld = CLat;
      QLatOld = qN;
    } else {
      // 6. Channel: lateral inflow of this and the previous step.
      qN = LateralInflow[StepIndex];
      qO = LateralInflow[StepIndex - 1];
      const double cN = LateralConcentration[StepIndex];
      const double cO = LateralConcentration[StepIndex - 1];
      InNew1 = qN * cN;
      InOld1 = qO * cO;
      Wb = BottomRatio;
    }
    // 7. Lateral sediment input per unit length, and the top node.
    for (int j = 1; j <= N; ++j) Erosn.SEDIN[j] = Wb * Erosn.SEDIN[j] + CLat * QLat;
    if (Kind == 1) InNew1 = Erosn.SEDIN[1];
    if (A1[1] <= 1e-5) Erosn.COLD[1][k] = InOld1 / (Wb * vs0 + qO);
    if (AH[1] <= 1e-5) Erosn.CT[1] = InNew1 / (Wb * vs0 + qN);
  }

  // 8. Node loop, from the top down.
  double capRemoved = 0.0;  // [m^3 of sediment per path] taken by the concentration cap
  double A2p = 0.0, A1p = 0.0, V2p = 0.0, V1p = 0.0, C1p = 0.0;
  double vs = vs0;
  for (int j = 1; j <= N; ++j) {
    const double A2 = AH[j];
    const double A1j = A1[j];
    const double V2j = V2[j];
    const double V1j = VEL1[j];
    const double C1 = Erosn.COLD[j][k];
    double cgW = 0.0;
    double e = 0.0;
    double Erodible = 1.0;
    vs = vs0;
    // Very shallow flow carries only the finer part of the particle-size distribution.
    if (1e-5 < A2 && A2 < 0.002) {
      vs = SettlingVelocity(Conc, el.SpecificGravity, ShallowFlowMedian(A2), WaterViscosity,
                            el.RillSlope);
    }
    const double F = A2 > 1e-5 ? NearBedFactor(vs, A2, el.RillSlope) : 1.0;

    if (A2 < 1e-5) {
      // Dry node: no exchange; a node whose area grew keeps its old concentration.
      if (j > 1) Erosn.CT[j] = 0.0;
      if (A2 > A1j) Erosn.CT[j] = C1;
      E[j] = 0.0;
    } else {
      // A deposit thicker than one step of the previous exchange is not protected by rocks.
      if (Deposit[j] <= Erosn.EOLD[j][k] * dt) Erodible = RockFree;
      double beta = 0.0;
      if (Erosn.CMXOLD[j][k] <= F * C1) {
        beta = 1.0;  // deposition
      } else if (Deposit[j] > 0.0 || Erosn.cmx[j] <= 0.0) {
        beta = BetaLast;
      } else if (Kind == 0 && el.NonErodibleDepth < -Erosn.DINET[j]) {
        Erodible = 0.0;
        beta = BetaLast;
      } else {
        const double x = (Erosn.CMXOLD[j][k] - F * C1) / Erosn.cmx[j];
        Guarded(
            [&] {
              return "ErosionCoefficientBeta(" + TraceNumber(x) + "," + TraceNumber(el.Cohesion);
            },
            1026, msg::simulationterminatedmessage,
            [&] { beta = ErosionCoefficientBeta(x, COHEFF); });
        if (StopFlag) return;
      }
      BetaLast = beta;
      if (!(A2 > 0.0)) {
        DetectedError(msg::negativedeptherrormessage, 4016, msg::applicationterminated,
                      msg::generalerrormessage);
        return;
      }
      const double excess = std::max(Erosn.cmx[j] - F * C1, 0.0);  // capacity deficit
      cgW = beta * vs * Erodible * W[j];
      const double input =
          Kind == 0 ? Erodible * Erosn.SEDIN[j] : Erosn.SEDIN[j];  // splash, lateral
      e = input + excess * cgW;
      if (j >= 2) {
        const double R1 = (1.0 - theta) * Erosn.EOLD[j][k] + theta * e;
        const double R2 = A1j * C1 / dt;
        const double R3 = (theta * A2p * Erosn.CT[j - 1] * V2p -
                           (1.0 - theta) * (A1j * C1 * V1j - A1p * C1p * V1p)) /
                          DXp;
        const double D = 1.0 / dt + theta * V2j / DXp;
        const double storeAndLoss = D * A2 + theta * cgW;  // [m^2/s] per unit concentration
        double C = (R2 + R1 + R3) / storeAndLoss;
        if (ImplicitCapacityDeficit) {
          // The capacity deficit cmx - F C at the new level, where the described scheme takes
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
        if (C > MaxConcentration) capRemoved += (C - MaxConcentration) * storeAndLoss * dt * DXp;
      }
      E[j] = e - cgW * Erosn.CT[j];
    }

    // 11. Suspended volume between this node and the one above.
    const double Seg = j == 1 ? 0.0 : (A2 * Erosn.CT[j] + A2p * Erosn.CT[j - 1]) * 0.5 * DXp;

    // 12, 13. Bed change [m of soil], positive DZ = erosion.
    Erosn.DZ[j] = 0.0;
    if (Kind <= 1) {
      if (A2 > 1e-5) {
        double f = 1.0;  // share of the wetted section that is rill bed
        const double b = NodeProfile.RillBottomWidth[j];
        const double d = NodeProfile.RillDepthNode[j];
        if (Kind == 1 && W[j] > b && d > 0.0) {
          f = std::min(1.0, (2.0 * (1.0 + el.RillSideSlope) * d + b) / (2.0 * d + W[j]));
        }
        Erosn.DZ[j] =
            ((Erosn.EOLD[j][k] - LateralOld) * (1.0 - theta) + (E[j] - LateralNew) * theta) * f *
            dt / (1.0 - phi);
      }
      NET[j] -= Erosn.DZ[j];
      (Kind == 0 ? Erosn.STORI : Erosn.STORR) += Seg;
    } else {
      if (A2 > 1e-5) {
        Erosn.DZ[j] = ((Erosn.EOLD[j][k] - Erosn.SEDINOLD[j][k]) * (1.0 - theta) +
                       (E[j] - Erosn.SEDIN[j]) * theta) *
                      dt / (1.0 - phi);
      }
      // A channel paved with rock is never lowered.
      if (el.RockCover > 0.99 && Erosn.DZ[j] < 0.0) Erosn.DZ[j] = 0.0;
      Erosn.DRLNET[j] -= Erosn.DZ[j];
      Erosn.STORR += Seg;
    }

    // 14. This node is the upstream node of the next.
    A2p = A2;
    A1p = A1j;
    V2p = V2j;
    V1p = V1j;
    C1p = C1;
  }

  // 9. A dry top node exchanges at the capacity deficit.
  if (AH[1] <= 1e-5 && Erosn.CT[1] <= 0.0) {
    E[1] = vs * W[1] * (Erosn.cmx[1] - Erosn.CT[1]) + Erosn.SEDIN[1];
  }

  CurrentSummary.CapRemovedSediment +=
      capRemoved * PathToElementFactor(Kind) * el.SpecificGravity * 1000.0;

  // 10. Save the step.
  for (int j = 1; j <= N; ++j) {
    Erosn.EOLD[j][k] = (j >= 2 && Erosn.CT[j] <= 0.0) ? 0.0 : E[j];
    Erosn.SEDINOLD[j][k] = Erosn.SEDIN[j];
    Erosn.CMXOLD[j][k] = Erosn.cmx[j];
    Erosn.COLD[j][k] = Erosn.CT[j];
  }
}

}  // namespace orvante
