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

namespace msg = orvante2007messages;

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

void TSimulationOrvante2007::Contribution() {
  TElement& e = CurrentElement;
  const int steps = StepCount;

  // The contributor at index (position + 1) with a series in the store, or an order error.
  const auto stored = [&](int index) -> TElement* {
    TElement& contributor = Catchment.Arr_elements[index - 1];
    if (contributor.ElementCounter == 0) {
      DetectedError(FormatMessage(msg::invalidelementsordermessage, index, e.ElementNo), 4020,
                    msg::applicationterminated, msg::generalerrormessage);
      return nullptr;
    }
    return &contributor;
  };

  // 1. Start afresh.
  LateralFlag = 1;
  e.ContributingArea = 0.0;
  const int upperPlane = ContributorIndex(Catchment, e, e.UpperPlane, "upper plane");
  const int upperChannel1 = ContributorIndex(Catchment, e, e.UpperChannel1, "upper channel");
  const int upperChannel2 = ContributorIndex(Catchment, e, e.UpperChannel2, "upper channel");
  UpstreamConcentration.Fill(1, steps, 0.0);
  UpperInflow.Fill(1, steps, 0.0);
  LateralInflow.Fill(1, steps, 0.0);
  UpperArea.Fill(1, steps, 0.0);

  // 2, 3. Upper inflow: a plane, else one channel, else two channels.
  if (upperPlane > 0 || upperChannel1 == 0 || upperChannel2 == 0) {
    int index = upperPlane;
    if (upperPlane > 0) {
      if (upperChannel1 > 0 || upperChannel2 > 0) {
        Warning(FormatMessage(msg::contributingelementsmessage, e.ElementNo), 9004);
      }
    } else {
      index = upperChannel1 > 0 ? upperChannel1 : upperChannel2;
    }
    if (index > 0) {
      TElement* upper = stored(index);
      if (upper == nullptr) return;
      e.ContributingArea += upper->ContributingArea;
      const int s = upper->ElementCounter;
      for (int i = 1; i <= steps; ++i) {
        UpperInflow[i] = UnifiedDischarge[s + i - 1];
        UpstreamConcentration[i] = UnifiedConcentration[s + i - 1];
      }
      upper->ElementCounter = 0;
    }
  } else {
    TElement* first = stored(upperChannel1);
    if (first == nullptr) return;
    TElement* second = stored(upperChannel2);
    if (second == nullptr) return;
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
      // Discharge-weighted concentration; none without discharge.
      if (UpperInflow[i] > 0.0) UpstreamConcentration[i] = (C1 * Q1 + C2 * Q2) / UpperInflow[i];
    }
    first->ElementCounter = 0;
    second->ElementCounter = 0;
  }

  // 4. A channel without length passes its upper inflow through.
  const double L = e.Length;
  if (L < 1e-8) return;

  // 5. Flow area at the channel head for every step.
  const double m = MExp;
  UpperArea[1] = 0.0;
  double X0 = Power(SideSum * BottomRatio * UpperInflow[2] / Alpha, 1.0 / m);
  for (int i = 2; i <= steps; ++i) {
    CurNode = i;
    if (UpperInflow[i] < 1e-8) {
      UpperArea[i] = 0.0;
    } else if (BottomRatio <= 1e-8) {
      UpperArea[i] = TriangularArea(BankFactor, SideSum, Alpha, m, UpperInflow[i]);
    } else {
      if (X0 < 1e-8) X0 = 0.001;
      double F = 0.0;
      double Derf = 0.0;
      int IER = 0;
      Iterate(UpperArea[i], F, Derf, &TSimulationOrvante2007::ImplicitUpperBoundaryArea, X0,
              AreaTolerance, IterationLimit, IER, MaxHeadArea);
      if (StopFlag) return;
      if (IER == 2 || IER == 3) UpperArea[i] = 0.0;
      if (UpperArea[i] < 0.0001) UpperArea[i] = 0.0;
      X0 = UpperArea[i];
    }
  }

  // 6. Lateral inflow of the side planes.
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
    TElement* side = stored(right > 0 ? right : left);
    if (side == nullptr) return;
    const int s = side->ElementCounter;
    for (int i = 1; i <= steps; ++i) {
      LateralInflow[i] = UnifiedDischarge[s + i - 1] / L;
      LateralConcentration[i] = UnifiedConcentration[s + i - 1];
    }
    side->ElementCounter = 0;
    return;
  }
  TElement* rightPlane = stored(right);
  if (rightPlane == nullptr) return;
  TElement* leftPlane = stored(left);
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
        LateralInflow[i] < 1e-8 ? 0.0 : (Cr * Qr + Cl * Ql) / LateralInflow[i] / L;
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
