// The implicit kinematic-wave solver, plane branch: one time step DT [s] of flow along a
// plane's main flow path (sheet flow, rills, or rills overtopping onto the interrill strips)
// or along its interrill strip (unit width). Depths in m, lateral inflow in m/s, discharge per
// node Alpha * K(h) in m^3/s.
//
// The continuity equation dA/dt + dQ/dx = lateral inflow is written on the four-point box
// scheme (Preissmann; see Li, Simons and Stevens 1975, Water Resources Research 11(2), for
// the nonlinear kinematic wave): time-centred area change over the interval between nodes j
// and k = j + 1, flux differences weighted by theta (the element's LengthWeight) between the
// new and the old time level. The nodes are solved one after the other from the top, each for
// its new depth by Iterate.
//
// Surprising but deliberate:
// - FrontMain and FrontInterrill, the distance the rising front has travelled from the top,
//   carry over between calls, steps, elements and runs; a call resets its path's front only
//   when the path's outlet was dry at the start of the step;
// - while the front has not passed node 2 of a dry plane, node 2 is filled explicitly in
//   5-second sub-steps, the last one overshooting the step by 0.01 s;
// - the K/A value is one variable per call: a section that does not define it (the interrill
//   sheet, a dry rectangle) leaves the last written value in place;
// - the root finder's codes 1 and 4 end the call without stopping the run; the nodes below
//   keep the values they had;
// - a node's start value is part of its result: the rill sections' dK (trapezoid, overtopped
//   rill) is not the derivative of their K, so Newton converges only linearly there and stops
//   anywhere within the residual tolerance: another start moves the outputs of rilled planes
//   and of the channels below them by up to a few 1e-7 relative, and on sheet flow it
//   changes which nodes log the negative-trial notice.
#include <algorithm>
#include <string>

#include "base/number_format.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"

namespace orvante {

namespace {
constexpr double NoRillBottom = 1e-8;      // [m] a rill bottom narrower than this is none
constexpr double NoLateralVolume = 1e-8;   // [m^2 or m] a lateral volume at or below is none
constexpr double SubStep = 5.0;            // [s] explicit sub-step of the rising front
constexpr double SubStepOvershoot = 0.01;  // [s] the last sub-step ends this far past DT
constexpr double DepthTolerance = 1e-8;    // residual tolerance of Iterate
constexpr int IterationLimit = 100;
constexpr double MaxPlaneDepth = 3.0;  // [m] upper limit of trial depths
}  // namespace

void TSimulationOrvante2007::Implicit(int N) {
  if (CurrentElement.Width <= 1e-8) {
    ImplicitChannel(N);
    return;
  }
  ImplicitPlane(N);
}

void TSimulationOrvante2007::Perimeter(int kind, int node, double m, double depth,
                                       TSectionValues& v) {
  const double h = SectionDepth(depth);
  if (InterrillPass != 0) {
    InterrillSection(m, h, v);
    return;
  }
  const TNodeSection section{
      .InterrillWidth = NodeProfile.InterrillWidth[node],
      .RillBottomWidth = NodeProfile.RillBottomWidth[node],
      .RillDepth = NodeProfile.RillDepthNode[node],
      .RillSideSlope = CurrentElement.RillSideSlope,
      .InterrillSlope = CurrentElement.InterrillSlope,
      .Width = CurrentElement.Width,
      .RillCount = CurrentElement.RillCount,
  };
  NodeSection(section, kind == 1, m, h, v);
}

bool TSimulationOrvante2007::GuardedPerimeter(int kind, int node, double h, TSectionValues& v,
                                              std::string_view nodeText) {
  Guarded(
      [&] {
        return "Perimeter(" + FormatInteger(kind) + "," + FormatInteger(CurrentElement.ElementNo) +
               (nodeText.empty() ? FormatInteger(node) : std::string(nodeText)) + "," +
               TraceNumbers({MExp, h, v.T, v.A, v.K, v.dK, v.KA});
      },
      ecPerimeter, [&] { Perimeter(kind, node, MExp, h, v); });
  return !StopFlag;
}

// One step of the flow path selected by InterrillPass over nodes 1..N: the path's state is
// copied into the working arrays, then each node k = j + 1 from the top gets its start value,
// its new depth (explicit rising front, or the root of the box-scheme residual), the reaction
// to the root finder's code, and its section and velocity at the new depth written back.
void TSimulationOrvante2007::ImplicitPlane(int N) {
  const bool interrill = InterrillPass != 0;
  LoadPlanePath(N, interrill);
  const double dx = interrill ? InterrillSpacing : DX;      // [m] node spacing
  const double Fi = interrill ? InterrillAlphaRatio : 1.0;  // flux factor of the path
  double Xf = interrill ? FrontInterrill : FrontMain;
  if (W1[N] <= DryNodeDepth) Xf = 0.0;

  TSectionValues section;  // T, A, K, dK and the call's one K/A value, all from 0
  // Set when the interval above went through SetBoxInterval and node j's sections at both
  // levels are at hand.
  bool upperKnown = false;
  for (int j = 1; j <= N - 1; ++j) {
    const int k = j + 1;
    CurNode = j;
    double X0 = 0.0;
    bool boxSet = false;
    if (PlaneNodeStaysDry(j, N, interrill, X0)) {
      W2[k] = 0.0;
    } else if (j == 1 && Xf < dx && W2[1] <= DryNodeDepth) {
      if (!RisingFront(interrill, Fi, dx, Xf, section)) return;
    } else {
      if (!SetBoxInterval(upperKnown)) return;
      boxSet = true;
      if (!SolvePlaneNode(k, X0)) return;
    }

    // The node's section at its new depth. Node k is the upper node of the next interval: its
    // old-level section is the box's lower one and its new-level section this one.
    if (!GuardedPerimeter(0, k, W2[k], section, ",kp1")) return;
    upperKnown = boxSet;
    if (upperKnown) {
      BoxOldUpper = BoxOldLower;
      BoxNewUpper = section;
    }
    StorePlaneNode(k, interrill, Fi, section);
    if (j == 1) (interrill ? FrontInterrill : FrontMain) = Xf;
  }
}

// Copies the path's depths at both levels [m] and its net lateral input [m/s] of nodes 1..N
// into the working arrays W1, W2 and WQ.
void TSimulationOrvante2007::LoadPlanePath(int N, bool interrill) {
  const TNodeArray<double>& pathH1 = interrill ? InterrillH1 : H1;
  const TNodeArray<double>& pathH2 = interrill ? InterrillH2 : H2;
  const TNodeArray<double>& pathInput = interrill ? InterrillInput : Plane1.QL2;
  for (int j = 1; j <= N; ++j) {
    W1[j] = pathH1[j];
    W2[j] = pathH2[j];
    WQ[j] = pathInput[j];
  }
}

// Start value X0 [m] of node k = j + 1 for the root finder: the new depth of node j, or the
// old one of node k where node j is dry; without lateral volume over the step (1e-8 or less)
// the mean of the two. True when the node stays dry: no lateral volume, node j dry at both
// levels and node k holding no more than the lateral loss. Reads W1, W2, WQ and DT.
bool TSimulationOrvante2007::PlaneNodeStaysDry(int j, int N, bool interrill, double& X0) const {
  const int k = j + 1;
  X0 = W2[j];
  if (X0 < DryNodeDepth) X0 = W1[k];
  // Lateral volume of the node over the step: the strip takes its outlet node's input.
  const double Vl = interrill ? DT * WQ[N] : (WQ[k] + WQ[j]) * 0.5 * DT;
  if (!(Vl <= NoLateralVolume)) return false;
  X0 = (W1[k] + W2[j]) / 2.0;
  return W1[k] <= -Vl && W1[j] <= DryNodeDepth && W2[j] <= DryNodeDepth;
}

// New depth W2[k] [m] of node k as the root of ImplicitOverlandFlow from X0 (the box values
// of the interval set), never below zero, and the reaction to the root finder's status:
// converged goes on; no root at or above zero (negative trials, a change of the derivative's
// sign) leaves the node dry when the interval has no lateral input; the iterations used up and
// trial values above the limit end the step through a root failure (4011, 4012); a flat
// derivative stops the run (4013).
// False when the step ends here.
bool TSimulationOrvante2007::SolvePlaneNode(int k, double X0) {
  const int j = k - 1;
  TRootStatus status = TRootStatus::Converged;
  double F = 0.0;
  double Derf = 0.0;
  Guarded(
      [&] {
        return "Iterate(" + TraceNumbers({W2[k], F, Derf}) + "," + "impocf:TFct," +
               TraceNumber(X0) + "," + "0.00001," + FormatInteger(IterationLimit) + "," +
               FormatInteger(IterationCode(status)) + ",3)";
      },
      ecIterate,
      [&] {
        status = Iterate(W2[k], F, Derf, &TSimulationOrvante2007::ImplicitOverlandFlow, X0,
                         DepthTolerance, IterationLimit, MaxPlaneDepth);
      });
  if (StopFlag) return false;
  W2[k] = std::max(W2[k], 0.0);

  switch (status) {
    case TRootStatus::Converged:
    case TRootStatus::Abandoned:
      return true;
    case TRootStatus::IterationLimit:
      Report(ecNoConvergence, IterationLimit);
      return false;
    case TRootStatus::NegativeTrials:
    case TRootStatus::DerivativeSignChange:
      if (WQ[k] + WQ[j] < NoLateralVolume) W2[k] = 0.0;
      return true;
    case TRootStatus::AboveUpperLimit:
      Report(ecAreaOrDepthTooLarge, CurrentElement.ElementNo, k);
      return false;
    case TRootStatus::FlatDerivative:
    case TRootStatus::Bracketed:
      Report(ecInvalidIterationCode, IterationCode(status) + 1);
      return false;
  }
  return false;
}

// Writes node k's new depth W2[k] [m] back to the path, its flow area [m^2 or m] to
// Chan.a2, its mean velocity [m/s] to VEL2 or IVEL, and on the main path its wave speed
// factor (NodeSpeed, Fi Alpha K/A) and top width [m] to the node profile.
void TSimulationOrvante2007::StorePlaneNode(int k, bool interrill, double Fi,
                                            const TSectionValues& section) {
  Chan.a2[k] = section.A;
  const double v = section.A > 0.0 ? Fi * Alpha * section.K / section.A : 0.0;
  if (interrill) {
    InterrillH2[k] = W2[k];
    IVEL[k] = v;
  } else {
    H2[k] = W2[k];
    VEL2[k] = v;
    NodeProfile.NodeSpeed[k] = Fi * Alpha * section.KA;
    NodeProfile.TopWidth2[k] = section.T;
  }
}

bool TSimulationOrvante2007::RisingFront(bool interrill, double Fi, double dx, double& Xf,
                                         TSectionValues& v) {
  const double b = NodeProfile.RillBottomWidth[2];
  const double z = CurrentElement.RillSideSlope;
  double tau = SubStep;
  double elapsed = 0.0;
  double h = W1[2];
  for (;;) {
    if (!GuardedPerimeter(1, 2, h, v, ",2")) return false;
    const double celerity = Fi * Alpha * v.dK / v.T;  // [m/s] kinematic wave speed
    Xf = Xf + tau * celerity;
    elapsed = elapsed + tau;
    if (Xf > dx) break;

    // Node 2 gains the lateral inflow of the sub-step. A net loss (infiltration of standing
    // water) larger than the water on the node dries it: the depth stops at zero, as the
    // Newton branch and the trapezoid below keep it.
    if (b < NoRillBottom) {
      W2[2] = std::max(WQ[2] * tau + h, 0.0);
    } else {
      const double Wc = interrill ? 1.0 : b + NodeProfile.InterrillWidth[2];
      const double An = std::max(WQ[2] * tau * Wc + v.A, 0.0);
      if (z <= 0.01 || interrill) {
        const double Tc = interrill ? 1.0 : v.T;
        W2[2] = An / Tc;
      } else {
        const double area = An;
        Guarded(
            [&] {
              return "TrapezoidDepth(" + TraceNumbers({b, z, area});
            },
            ecTrapezoidDepth, [&] { W2[2] = TrapezoidDepth(b, z, area); });
        if (StopFlag) return false;
      }
    }

    if (DT <= elapsed) break;
    h = std::max(W2[2], 0.0);
    // The last sub-step runs to the end of the step and 0.01 s beyond it.
    if (!(DT > tau + elapsed)) tau = (DT - elapsed) + SubStepOvershoot;
  }
  return true;
}

bool TSimulationOrvante2007::SetBoxInterval(bool upperKnown) {
  const bool interrill = InterrillPass != 0;
  const int j = CurNode;
  const int k = j + 1;
  const TNodeArray<double>& pathH1 = interrill ? InterrillH1 : H1;
  const TNodeArray<double>& pathH2 = interrill ? InterrillH2 : H2;

  // Lateral inflow over the interval and the step, times 2 (the scheme's factor 2 DT).
  if (interrill) {
    BoxLateral = (InterrillInput[k] + InterrillInput[j]) * DT;
  } else {
    BoxLateral = (Plane1.QL2[k] + Plane1.QL2[j]) * DT *
                 (NodeProfile.InterrillWidth[k] + NodeProfile.RillBottomWidth[k]);
  }
  BoxOldLower = TSectionValues{};
  if (!upperKnown) {
    BoxOldUpper = BoxNewUpper = TSectionValues{};
    if (!GuardedPerimeter(0, j, pathH1[j], BoxOldUpper, {}) ||
        !GuardedPerimeter(0, j, pathH2[j], BoxNewUpper, {})) {
      return false;
    }
  }
  return GuardedPerimeter(0, k, pathH1[k], BoxOldLower, {});
}

void TSimulationOrvante2007::ImplicitOverlandFlow(double X, double& F, double& Derf,
                                                  const char*& Name) {
  Name = "ImplicitOverlandFlow";
  ++PlaneEvaluations;
  const bool interrill = InterrillPass != 0;
  const int k = CurNode + 1;
  const TSectionValues& old_j = BoxOldUpper;
  const TSectionValues& new_j = BoxNewUpper;
  const TSectionValues& old_k = BoxOldLower;
  TSectionValues new_k;
  if (!GuardedPerimeter(1, k, X, new_k, {})) {
    F = 0.0;
    Derf = 0.0;
    return;
  }

  const double dx = interrill ? InterrillSpacing : DX;
  const double Fi = interrill ? InterrillAlphaRatio : 1.0;
  const double theta = CurrentElement.LengthWeight;
  const double c = 2.0 * DT / dx * Fi * Alpha;
  F = (new_k.A + new_j.A - old_j.A - old_k.A) +
      c * (theta * (new_k.K - new_j.K) + (1.0 - theta) * (old_k.K - old_j.K)) - BoxLateral;
  Derf = new_k.T + c * theta * new_k.dK;
}

}  // namespace orvante
