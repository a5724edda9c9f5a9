// Inflows of a channel element, taken from the shared hydrograph store: the upper inflow of
// one plane or of one or two channels (discharge [m^3/s] and its sediment concentration
// [m^3/m^3]), turned into the flow area [m^2] at the channel head step by step, and the
// outflow of one or two side planes as lateral inflow per unit channel length [m^2/s].
//
// Each series in the store is consumed by the first element that reads it: the contributor's
// ElementCounter goes back to 0, so a contributor that is read a second time, or one that has
// not been computed yet, ends the run with the order message. A plane at the upper end wins
// over upper channels, which are then ignored after a warning.
#include <string>

#include "base/numeric.h"
#include "sim/simulation.h"

namespace orvante {

namespace {

constexpr double AreaTolerance = 1e-8;  // residual tolerance of Iterate
constexpr int IterationLimit = 100;
constexpr double MaxHeadArea = 10000.0;  // [m^2] upper limit of trial areas

// Index of the element numbered number (its position + 1), 0 for none. A number that names no
// element of the catchment is an error naming the current element and the missing number.
int ContributorIndex(const TCatchment& catchment, const TElement& current, std::int32_t number,
                     const char* role) {
  if (number == 0) return 0;
  const int position = FindElementIndex(catchment, number);
  if (position < 0) {
    throw EOrvanteError("Element " + FormatInteger(current.ElementNo) + " names " + role + " " +
                        FormatInteger(number) + ", which is not in the catchment");
  }
  return position + 1;
}

}  // namespace

// Gathers the channel's inflows in the order they are needed: the contributors named, the
// upper inflow, the flow area at the channel head (a channel without length stops there) and
// the lateral inflow of the side planes.
void TSimulationOrvante2007::Contribution() {
  TElement& e = CurrentElement;
  const int steps = StepCount;
  LateralFlag = 1;
  e.ContributingArea = 0.0;
  const int upperPlane = ContributorIndex(Catchment, e, e.UpperPlane, "upper plane");
  const int upperChannel1 = ContributorIndex(Catchment, e, e.UpperChannel1, "upper channel");
  const int upperChannel2 = ContributorIndex(Catchment, e, e.UpperChannel2, "upper channel");
  UpstreamConcentration.Fill(1, steps, 0.0);
  UpperInflow.Fill(1, steps, 0.0);
  LateralInflow.Fill(1, steps, 0.0);
  UpperArea.Fill(1, steps, 0.0);
  if (!UpperInflowSeries(upperPlane, upperChannel1, upperChannel2)) return;
  if (e.Length < NoChannelLength) return;
  if (!HeadAreas()) return;
  SideInflowSeries();
}

// The contributor at index (position + 1) when its series is in the store; otherwise the run
// stops with the order message (ecElementOrder) and the result is null.
TElement* TSimulationOrvante2007::StoredContributor(int index) {
  TElement& contributor = Catchment.Arr_elements[index - 1];
  if (contributor.ElementCounter == 0) {
    Report(ecElementOrder, index, CurrentElement.ElementNo);
    return nullptr;
  }
  return &contributor;
}

// UpperInflow [m^3/s] and UpstreamConcentration [m^3/m^3] per step from an upper plane, else
// one upper channel, else two (summed discharge, discharge-weighted concentration; none
// without discharge); a plane wins over channels named beside it (warning 9004). Adds the
// contributors' ContributingArea [m^2] and consumes their series. False when the run has
// stopped.
bool TSimulationOrvante2007::UpperInflowSeries(int upperPlane, int upperChannel1,
                                               int upperChannel2) {
  TElement& e = CurrentElement;
  const int steps = StepCount;
  if (upperPlane > 0 || upperChannel1 == 0 || upperChannel2 == 0) {
    int index = upperPlane;
    if (upperPlane > 0) {
      if (upperChannel1 > 0 || upperChannel2 > 0) {
        Report(ecUpperPlaneAndChannels, e.ElementNo);
      }
    } else {
      index = upperChannel1 > 0 ? upperChannel1 : upperChannel2;
    }
    if (index > 0) {
      TElement* upper = StoredContributor(index);
      if (upper == nullptr) return false;
      e.ContributingArea += upper->ContributingArea;
      const int s = upper->ElementCounter;
      for (int i = 1; i <= steps; ++i) {
        UpperInflow[i] = UnifiedDischarge[s + i - 1];
        UpstreamConcentration[i] = UnifiedConcentration[s + i - 1];
      }
      upper->ElementCounter = 0;
    }
    return true;
  }
  TElement* first = StoredContributor(upperChannel1);
  if (first == nullptr) return false;
  TElement* second = StoredContributor(upperChannel2);
  if (second == nullptr) return false;
  e.ContributingArea += first->ContributingArea;
  e.ContributingArea += second->ContributingArea;
  const int s1 = first->ElementCounter;
  const int s2 = second->ElementCounter;
  for (int i = 1; i <= steps; ++i) {
    const double Q1 = UnifiedDischarge[s1 + i - 1];
    const double Q2 = UnifiedDischarge[s2 + i - 1];
    const double C1 = UnifiedConcentration[s1 + i - 1];
    const double C2 = UnifiedConcentration[s2 + i - 1];
    UpperInflow[i] = Q1 + Q2;
    if (UpperInflow[i] > 0.0) UpstreamConcentration[i] = (C1 * Q1 + C2 * Q2) / UpperInflow[i];
  }
  first->ElementCounter = 0;
  second->ElementCounter = 0;
  return true;
}

// UpperArea [m^2] at the channel head for every step: 0 without inflow, the triangular
// section's area without bottom width, else the root of ImplicitUpperBoundaryArea from the
// previous step's area (areas below 0.0001 m^2 and failed roots count as 0). False when the
// run has stopped.
bool TSimulationOrvante2007::HeadAreas() {
  const double m = MExp;
  UpperArea[1] = 0.0;
  double X0 = Power(SideSum * BottomRatio * UpperInflow[2] / Alpha, 1.0 / m);
  for (int i = 2; i <= StepCount; ++i) {
    CurNode = i;
    if (UpperInflow[i] < NoDischarge) {
      UpperArea[i] = 0.0;
    } else if (BottomRatio <= NoBottomWidth) {
      UpperArea[i] = TriangularArea(BankFactor, SideSum, Alpha, m, UpperInflow[i]);
    } else {
      if (X0 < RoundOffArea) X0 = FirstHeadArea;
      double F = 0.0;
      double Derf = 0.0;
      const TRootStatus status =
          Iterate(UpperArea[i], F, Derf, &TSimulationOrvante2007::ImplicitUpperBoundaryArea, X0,
                  AreaTolerance, IterationLimit, MaxHeadArea);
      if (StopFlag) return false;
      // No root at or above zero, or a flat objective: no head area.
      if (status == TRootStatus::FlatDerivative || status == TRootStatus::NegativeTrials ||
          status == TRootStatus::DerivativeSignChange) {
        UpperArea[i] = 0.0;
      }
      if (UpperArea[i] < SmallestHeadArea) UpperArea[i] = 0.0;
      X0 = UpperArea[i];
    }
  }
  return true;
}

// LateralInflow [m^2/s] per unit channel length and LateralConcentration [m^3/m^3] per step
// from one or two side planes (their discharge over Length; concentration discharge-weighted,
// none below 1e-8 m^2/s); without side planes both are 0 and LateralFlag is 2. Adds the side
// planes' ContributingArea and consumes their series.
void TSimulationOrvante2007::SideInflowSeries() {
  TElement& e = CurrentElement;
  const int steps = StepCount;
  const double L = e.Length;
  const int right = ContributorIndex(Catchment, e, e.RightPlane, "right-hand plane");
  const int left = ContributorIndex(Catchment, e, e.LeftPlane, "left-hand plane");
  if (right > 0) e.ContributingArea += Catchment.Arr_elements[right - 1].ContributingArea;
  if (left > 0) e.ContributingArea += Catchment.Arr_elements[left - 1].ContributingArea;
  if (right == 0 && left == 0) {
    LateralInflow.Fill(1, steps, 0.0);
    LateralConcentration.Fill(1, steps, 0.0);
    LateralFlag = 2;
    return;
  }
  if (right == 0 || left == 0) {
    TElement* side = StoredContributor(right > 0 ? right : left);
    if (side == nullptr) return;
    const int s = side->ElementCounter;
    for (int i = 1; i <= steps; ++i) {
      LateralInflow[i] = UnifiedDischarge[s + i - 1] / L;
      LateralConcentration[i] = UnifiedConcentration[s + i - 1];
    }
    side->ElementCounter = 0;
    return;
  }
  TElement* rightPlane = StoredContributor(right);
  if (rightPlane == nullptr) return;
  TElement* leftPlane = StoredContributor(left);
  if (leftPlane == nullptr) return;
  const int sr = rightPlane->ElementCounter;
  const int sl = leftPlane->ElementCounter;
  for (int i = 1; i <= steps; ++i) {
    const double Qr = UnifiedDischarge[sr + i - 1];
    const double Ql = UnifiedDischarge[sl + i - 1];
    const double Cr = UnifiedConcentration[sr + i - 1];
    const double Cl = UnifiedConcentration[sl + i - 1];
    LateralInflow[i] = (Ql + Qr) / L;
    LateralConcentration[i] =
        LateralInflow[i] < NoDischarge ? 0.0 : (Cr * Qr + Cl * Ql) / LateralInflow[i] / L;
  }
  rightPlane->ElementCounter = 0;
  leftPlane->ElementCounter = 0;
}

void TSimulationOrvante2007::ImplicitUpperBoundaryArea(double X, double& F, double& Derf,
                                                       const char*& Name) {
  Name = "ImplicitUpperBoundaryArea";
  const TChannelSection c = ChannelSection();
  const double m = MExp;
  F = Alpha * Power(X, m) / Power(WettedPerimeter(c, X), m - 1.0) - UpperInflow[CurNode];
  Derf = Celerity(c, Alpha, m, X);
}

}  // namespace orvante
