// The channel routing step of the implicit kinematic-wave solver: one time step DT [s] of flow
// along a trapezoidal channel, solved node by node from the head for the flow area [m^2] at
// the end of the step, with losses through the wetted bed. The continuity equation in celerity
// form, dA/dt + c dA/dx = ql - loss (ql lateral inflow per unit length [m^2/s], c = dQ/dA), is
// weighted by theta (LengthWeight) between the old and the new time level; the bed takes up
// water at the capacity f = K / (1 - exp(-F / B)), a Green-Ampt type law in its integrated
// form (cumulative depth F [m], solved by ChannelInfiltration), over the infiltrating part of
// the wetted perimeter.
//
// Surprising but deliberate:
// - FrontChan, the distance the rising front has travelled from the head, carries over between
//   calls and elements; a call resets it only when the outlet was dry at the start of the step;
// - while the head is dry the area of node 2 follows from lateral inflow and losses alone
//   ("zone A", explicit) until the front has travelled one node spacing;
// - the loss of the dry head uses the infiltration of node 1 after computing that of node 2;
// - a vanishing BottomRatio is raised to 1e-6 here and written back;
// - the root finder's failures end the step without stopping the run, and FInf1 is then not
//   advanced.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"

namespace orvante {

namespace {
constexpr double AreaTolerance = 1e-8;  // residual tolerance of Iterate
constexpr int IterationLimit = 100;
constexpr double MaxChannelArea = 10000.0;  // [m^2] upper limit of trial areas
constexpr int ZoneAIterations = 20;
constexpr double ZoneATolerance = 1e-5;  // [m^2]
// [m] The BottomRatio a channel whose bottom ratio vanishes is given for its routing.
constexpr double RaisedBottomRatio = 1e-6;
}  // namespace

bool TSimulationOrvante2007::StaysDry(int N, double ql) const {
  if (ql != 0.0) return false;
  for (int i = 1; i <= N; ++i) {
    if (Chan.a1[i] != 0.0 || Chan.a2[i] != 0.0) return false;
  }
  return true;
}

TChannelSection TSimulationOrvante2007::ChannelSection() const {
  return {.BottomRatio = BottomRatio,
          .SideSum = SideSum,
          .BankFactor = BankFactor,
          .ChanBottom = ChanBottom};
}

bool TSimulationOrvante2007::ChannelInfiltrationStep(int node, double Kc, double B) {
  bool converged = true;
  Guarded(
      [&] {
        return "ChannelInfiltration(" + TraceNumbers({FInf1[node], FInf2[node], DT, Kc, B});
      },
      ecChannelInfiltration,
      [&] { converged = ChannelInfiltration(FInf1[node], FInf2[node], DT, Kc, B); });
  if (StopFlag) return false;
  if (!converged) {
    LogLine("");
    LogLine("No convergence after 50 iterations in subroutine 'CHAINF'");
  }
  return true;
}

// [m^2/s] Loss rate of node k at the end of the step, over the infiltrating perimeters of both
// levels (none at the new level where the node is dry); 0 without water taken up in the step,
// the infiltrating perimeters being finite.
double TSimulationOrvante2007::EndLossRate(int k, const TChannelSection& c) const {
  if (FInf2[k] == FInf1[k]) return 0.0;
  return 0.5 * (FInf2[k] - FInf1[k]) / DT *
         ((Chan.a2[k] > 0.0 ? InfiltratingPerimeter(c, Chan.a2[k]) : 0.0) +
          InfiltratingPerimeter(c, Chan.a1[k]));
}

// What the node loop computes for a dry channel without inflow, without routing node by node:
// the head's zone A keeps node 2 at zero area and its bed as it was, every node below solves
// to zero area at the first trial, and the bed of nodes 3..N goes on taking up water. Writes
// FInf2, InfRate and then FInf1 of every node.
void TSimulationOrvante2007::DryChannelStep(int N, const TChannelStepInputs& in) {
  if (in.infiltrating) {
    FInf2[1] = FInf1[1];
    InfRate[1] = 0.0;
  }
  for (int k = 2; k <= N; ++k) {
    if (in.infiltrating && k >= 3) {
      FInf2[k] = FInf1[k];
      if (!ChannelInfiltrationStep(k, in.Kc, in.B)) return;
    }
    InfRate[k] = EndLossRate(k, in.c);
  }
  for (int i = 1; i <= N; ++i) FInf1[i] = FInf2[i];
}

// One routing step of the channel, node by node from the head: the start value of the node,
// the losses at the head, the explicit filling of a dry head (zone A), the normal solution of
// the node with its losses, the node's loss rate at the end of the step, and the reaction to
// the root finder's return code. At the end the cumulative infiltration becomes the old one.
void TSimulationOrvante2007::ImplicitChannel(int N) {
  const TElement& e = CurrentElement;
  // The wetted fraction of the bed is scaled by the bottom width: a channel that routes its
  // flow needs one. The routing step's handler reports it.
  if (!(e.BottomWidth > 0.0)) {
    throw EOrvanteError("Channel element " + FormatInteger(e.ElementNo) +
                        " has a bottom width of " + FormatGeneral(e.BottomWidth) +
                        " m: a channel needs a positive bottom width");
  }
  const int n = StepIndex;
  TChannelStepInputs in;
  in.ql = (LateralInflow[n] + LateralInflow[n - 1]) / 2.0;
  in.Kc = e.SatConductivitySI;
  in.infiltrating = in.Kc >= ImperviousBed;
  in.B = in.infiltrating ? (e.MaxMoisture - e.InitialMoisture) * e.CapillaryDrive / 1000.0 : 0.0;

  if (BottomRatio < NoBottomWidth) BottomRatio = RaisedBottomRatio;
  if (Chan.a2[N] <= RoundOffArea) FrontChan = 0.0;
  in.c = ChannelSection();
  if (StaysDry(N, in.ql)) {
    DryChannelStep(N, in);
    return;
  }

  for (int j = 1; j <= N - 1; ++j) {
    const int k = j + 1;
    CurNode = j;
    double X0 = ChannelStartValue(j, in);
    if (j == 1 && in.infiltrating && !HeadLosses(in)) return;
    bool zoneADone = false;
    if (j == 1 && Chan.a2[1] + Chan.a1[1] <= 0.0 && !DryHeadZoneA(in, zoneADone)) return;
    TRootStatus status = TRootStatus::Converged;
    if (!zoneADone && !SolveChannelNode(j, X0, in, status)) return;
    InfRate[k] = EndLossRate(k, in.c);
    if (!ChannelRootOutcome(j, N, status, in.ql)) return;
  }
  for (int i = 1; i <= N; ++i) FInf1[i] = FInf2[i];
}

// Start value [m^2] of node j + 1 for the root finder: at the head an explicit estimate from
// the lateral inflow and the old discharges, below it the mean of the node's neighbours;
// 0 where that is 1e-8 m^2 or less, or where a channel without side planes was dry there.
double TSimulationOrvante2007::ChannelStartValue(int j, const TChannelStepInputs& in) const {
  const int k = j + 1;
  const auto discharge = [&](double A) { return ChannelDischarge(in.c, Alpha, MExp, A); };
  double X0 = 0.0;
  if (j == 1) {
    X0 = 2.0 * in.ql * DT - 2.0 * DT * (discharge(Chan.a1[k]) - discharge(Chan.a1[j])) / DX -
         Chan.a2[j] + Chan.a1[k] + Chan.a1[j];
  } else {
    X0 = (Chan.a2[k] + Chan.a2[j]) / 2.0;
  }
  if (X0 <= RoundOffArea) X0 = 0.0;
  if (LateralFlag != 1 && Chan.a1[k] <= RoundOffArea) X0 = 0.0;
  return X0;
}

// Losses at the head of an infiltrating bed: FInf2[1] [m] (unchanged without water) and the
// head's loss rate InfRate[1] [m^2/s] over the head areas of both time levels. False when the
// run has stopped.
bool TSimulationOrvante2007::HeadLosses(const TChannelStepInputs& in) {
  const int n = StepIndex;
  if (Chan.a2[1] + Chan.a1[1] + in.ql <= RoundOffArea) {
    FInf2[1] = FInf1[1];
    InfRate[1] = 0.0;
    return true;
  }
  if (!ChannelInfiltrationStep(1, in.Kc, in.B)) return false;
  InfRate[1] =
      (InfiltratingPerimeter(in.c, UpperArea[n]) + InfiltratingPerimeter(in.c, UpperArea[n - 1])) *
      (FInf2[1] - FInf1[1]) / DT * 0.5;
  return true;
}

// A dry head (zone A): node 2 is filled explicitly by the lateral inflow less the losses,
// iterated to 1e-5 m^2 (20 rounds, else three log lines), never below zero; the rising front
// FrontChan [m] advances by the celerity of that area. zoneADone: the front has not yet
// travelled one node spacing and the head is still dry, so node 2 needs no normal solution.
// False when the run has stopped.
bool TSimulationOrvante2007::DryHeadZoneA(const TChannelStepInputs& in, bool& zoneADone) {
  const auto wetted = [&in](double A) { return InfiltratingPerimeter(in.c, A); };
  const double ql = in.ql;
  double lambda = 0.0;  // [m/s] loss rate
  if (in.infiltrating) {
    if (Chan.a2[1] + Chan.a1[1] + ql > 0.0) {
      if (!ChannelInfiltrationStep(2, in.Kc, in.B)) return false;
      lambda = (FInf2[1] - FInf1[1]) / DT;
    } else {
      FInf2[1] = FInf1[1];
    }
  }
  double A = Chan.a1[2] + ql * DT;
  bool converged = false;
  for (int round = 1; round <= ZoneAIterations; ++round) {
    const double r = (A - Chan.a1[2]) - (ql - 0.5 * lambda * (wetted(A) + wetted(Chan.a1[2]))) * DT;
    if (std::fabs(r) < ZoneATolerance) {
      converged = true;
      break;
    }
    A = A - r;
  }
  if (!converged) {
    LogLine("Orvante error:");
    LogLine("More than 20 iterations from zone A solution ");
    LogLine("for trapezoid channel in subroutine 'IMPLCT'");
  }
  // Losses larger than the water of the node dry it: the area stops at zero.
  Chan.a2[2] = std::max(A, 0.0);
  FrontChan = FrontChan + Celerity(in.c, Alpha, MExp, A) * DT;
  zoneADone = FrontChan < DX && Chan.a2[1] <= 0.0;
  return true;
}

// Normal solution of node k = j + 1: the losses of the upper node (UpperLoss [m^2/s]) and the
// node's infiltration over the step, the interval's old-level values, then the root of
// ImplicitChannelInfiltration from X0 into Chan.a2[k] [m^2] with the root finder's status.
// False when the run has stopped.
bool TSimulationOrvante2007::SolveChannelNode(int j, double X0, const TChannelStepInputs& in,
                                              TRootStatus& status) {
  const int k = j + 1;
  const auto wetted = [&in](double A) { return InfiltratingPerimeter(in.c, A); };
  if (in.infiltrating) {
    if (Chan.a2[j] + Chan.a1[j] + in.ql <= 0.0) FInf2[k] = FInf1[k];
    UpperLoss = 0.5 * (wetted(Chan.a2[j]) + wetted(Chan.a1[j])) * (FInf2[j] - FInf1[j]) / DT;
    if (!ChannelInfiltrationStep(k, in.Kc, in.B)) return false;
  }
  // The old level of the interval does not change while the root is sought.
  ChannelOldMeanArea = (Chan.a1[j] + Chan.a1[k]) / 2.0;
  const TChannelLevel oldMean = ChannelLevel(in.c, ChannelOldMeanArea);
  ChannelOldCelerity = Celerity(in.c, Alpha, MExp, oldMean);
  // Read by the objective's loss term only, which a bed that has taken no water skips.
  if (FInf1[j] > 0.0) ChannelOldLowerWetted = wetted(Chan.a1[k]);
  double F = 0.0;
  double Derf = 0.0;
  status = Iterate(Chan.a2[k], F, Derf, &TSimulationOrvante2007::ImplicitChannelInfiltration, X0,
                   AreaTolerance, IterationLimit, MaxChannelArea);
  return !StopFlag;
}

// The reaction to the root finder's status at node k = j + 1 of N; true: go on with the next
// node, false: the step ends here. Without a root at or above zero (negative trials, a change
// of the derivative's sign) on a wet node: the node is dry while the channel below was wet; on
// a channel with side planes or a pervious bed it waits for lateral inflow, or it dries from
// node k down and the step ends (FInf1 advanced). Areas below 1e-8 m^2 are 0. Then: converged
// goes on; without a root the node takes the step's lateral inflow area; the iterations used
// up, a flat derivative and trial values above the limit end the step through a root failure
// (4011, 4014, 4012).
bool TSimulationOrvante2007::ChannelRootOutcome(int j, int N, TRootStatus status, double ql) {
  const int k = j + 1;
  const bool noRoot =
      status == TRootStatus::NegativeTrials || status == TRootStatus::DerivativeSignChange;
  if (noRoot && Chan.a2[k] >= RoundOffArea) {
    bool wetBelow = false;
    for (int i = k; i <= N; ++i) wetBelow = wetBelow || Chan.a1[i] > 0.0;
    if (wetBelow) {
      Chan.a2[k] = 0.0;
      return true;
    }
    if (LateralFlag > 1 || Catchment.Arr_elements[CurrentIndex].SatConductivity > 0.0) {
      if (ql > 0.0) return true;
      // The channel dries from node k down.
      for (int i = k; i <= N; ++i) {
        Chan.a2[i] = 0.0;
        FInf2[i] = FInf1[i];
        InfRate[i] = 0.0;
      }
      for (int i = 1; i <= N; ++i) FInf1[i] = FInf2[i];
      return false;
    }
  } else if (Chan.a2[k] < RoundOffArea) {
    Chan.a2[k] = 0.0;
  }
  switch (status) {
    case TRootStatus::Converged:
    case TRootStatus::Abandoned:
      break;
    case TRootStatus::IterationLimit:
      Report(ecNoConvergence, IterationLimit);
      return false;
    case TRootStatus::FlatDerivative:
      Report(ecNoPositiveRoot, k);
      return false;
    case TRootStatus::NegativeTrials:
    case TRootStatus::DerivativeSignChange:
      Chan.a2[j + 1] = ql * DT;
      break;
    case TRootStatus::AboveUpperLimit:
      Report(ecAreaOrDepthTooLarge, CurrentElement.ElementNo, k);
      return false;
    case TRootStatus::Bracketed:  // Iterate bisects a bracket itself
      Report(ecInvalidIterationCode, IterationCode(status) + 1);
      return false;
  }
  return true;
}

void TSimulationOrvante2007::ImplicitChannelInfiltration(double X, double& F, double& Derf,
                                                         const char*& Name) {
  Name = "ImplicitChannelInfiltration";
  if (BottomRatio < NoBottomWidth) BottomRatio = NoBottomWidth;
  const TChannelSection c = ChannelSection();
  const int j = CurNode;
  const int k = j + 1;
  const double m = MExp;
  const double theta = CurrentElement.LengthWeight;
  const int n = StepIndex;
  const double ql = (LateralInflow[n] + LateralInflow[n - 1]) / 2.0;

  // Mean areas of the interval at the old (set once per node) and the new time level.
  const double A1m = ChannelOldMeanArea;
  const double c1 = ChannelOldCelerity;
  const double A2m = (X + Chan.a2[j]) / 2.0;
  const TChannelLevel mean2 = ChannelLevel(c, A2m);
  const double P2 = mean2.P;
  // The hydraulic radius R of the mean area to the powers m - 1 and m - 2 (for the
  // derivative of the celerity below, on a wetted mean area only).
  const bool wettedMean = !(A2m < RoundOffArea);
  const TPowerPair Rm = wettedMean ? PowerPair(A2m / P2, m - 1.0) : TPowerPair{};
  const double c2 =
      wettedMean ? Celerity(c, Alpha, m, mean2, Rm.Upper) : Celerity(c, Alpha, m, mean2);

  // Loss per unit length over the interval.
  double L = 0.0;
  if (FInf1[j] > 0.0) {
    const double Lk = 0.5 * (FInf2[k] - FInf1[k]) / DT *
                      ((X > 0.0 ? InfiltratingPerimeter(c, X) : 0.0) + ChannelOldLowerWetted);
    L = (Lk + UpperLoss) / 2.0;
  }

  // Derivative of the celerity at the new mean area.
  double dc = 0.0;
  if (wettedMean) {
    const double S = mean2.S;
    const double beta = BankFactor / SideSum;
    dc = Alpha * (Rm.Lower * (m - 1.0) * (1.0 - beta * X / (P2 * S)) / (2.0 * P2) -
                  Rm.Upper * beta * (m - 1.0) *
                      (1.0 - (P2 / (S * SideSum) + beta) * A2m / (P2 * S)) / (2.0 * S * P2));
  }

  F = theta / DX * c2 * (X - Chan.a2[j]) + (A2m - A1m) / DT +
      (1.0 - theta) / DX * c1 * (Chan.a1[k] - Chan.a1[j]) - ql + L;
  Derf = ((X - Chan.a2[j]) * dc + c2) * theta / DX + 1.0 / (2.0 * DT);
}

}  // namespace orvante
