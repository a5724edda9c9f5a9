// Trapezoidal channel section and bed infiltration (areas m^2, lengths m, times s).
#include "flow/channel_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "flow/root_finder.h"

namespace orvante {

namespace {
constexpr int InfiltrationIterations = 50;
constexpr double InfiltrationStepTolerance = 0.0005;  // [-] Newton step relative to the depth
constexpr double WettedDepthScale = 0.15;  // [m^(1/2)] depth of a fully wetted bed / sqrt(b)

// Infiltrating part of the wetted perimeter at the shifted depth S [m].
double WettedFractionOfShiftedDepth(const TChannelSection& c, double S) {
  // S exceeds the water depth by BottomRatio, so the subtraction restores the depth. The fraction
  // grows linearly with it and stays at 1 once the bed is fully wetted: with ChanBottom = 4 m that
  // is 0.15 * 2 = 0.30 m, and 0.15 m of water gives 0.5.
  const double h = S - c.BottomRatio;
  return std::min(1.0, h / (WettedDepthScale * std::sqrt(c.ChanBottom)));
}
}  // namespace

double ChannelTopWidth(const TChannelSection& c, double A) {
  return ShiftedDepth(c, A) * c.SideSum;
}

double ChannelTopWidth(const TChannelSection& c, const TChannelLevel& l) {
  return l.S * c.SideSum;
}

double WettedPerimeter(const TChannelSection& c, double A) {
  return PerimeterOfShiftedDepth(c, ShiftedDepth(c, A));
}

double ChannelDischarge(const TChannelSection& c, double Alpha, double m, double area) {
  const double A = SectionArea(area);
  // Equals Alpha * A * R^(m - 1) with hydraulic radius R = A / P.
  return Alpha * Power(A, m) / Power(WettedPerimeter(c, A), m - 1.0);
}

double Celerity(const TChannelSection& c, double Alpha, double m, double area) {
  return Celerity(c, Alpha, m, ChannelLevel(c, area));
}

double Celerity(const TChannelSection& c, double Alpha, double m, const TChannelLevel& l) {
  return Celerity(c, Alpha, m, l, Power(l.A / l.P, m - 1.0));
}

double WettedFraction(const TChannelSection& c, double A) {
  return WettedFractionOfShiftedDepth(c, ShiftedDepth(c, A));
}

double InfiltratingPerimeter(const TChannelSection& c, double A) {
  return InfiltratingPerimeter(c, ChannelLevel(c, A));
}

double InfiltratingPerimeter(const TChannelSection& c, const TChannelLevel& l) {
  return WettedFractionOfShiftedDepth(c, l.S) * l.P;
}

// Closed-form inverse of the discharge law for a section without bottom width: A = SideSum h^2 / 2
// and P = BankFactor h give P^2 = (2 BankFactor^2 / SideSum) A, so Q = Alpha A^((m + 1) / 2) /
// shape. No iteration is needed.
double TriangularArea(double BankFactor, double SideSum, double Alpha, double m, double Q) {
  const double shape = Power(2.0 * BankFactor * BankFactor / SideSum, (m - 1.0) / 2.0);
  return Power(shape * Q / Alpha, 2.0 / (1.0 + m));
}

// Solves the time-integrated form of dF/dt = K / (1 - exp(-F / B)) for the depth F at the end of
// the step. Fnew is written only on convergence; with B <= 0 the result is true but Fnew keeps the
// caller's value.
bool ChannelInfiltration(double Fold, double& Fnew, double dt, double K, double B) {
  if (B <= 0.0) return true;
  const auto objective = [&](double F, double& g, double& dg) {
    g = F + B * std::exp(-F / B) - K * dt - Fold - B * std::exp(-Fold / B);
    dg = 1.0 - std::exp(-F / B);
    return true;
  };
  const auto converged = [](double step, double F) {
    return std::fabs(step / F) < InfiltrationStepTolerance;
  };
  // For K dt > 0 this start lies below the root, and as the objective is convex the first Newton
  // step lands above it: Fold = 0 and K dt = B = 0.01 start at 0.01 and step to 0.02, then 0.0184.
  double F = Fold + K * dt;
  if (NewtonSteps(objective, F, InfiltrationIterations, converged) != TRootStatus::Converged) {
    return false;
  }
  Fnew = F;
  return true;
}

}  // namespace orvante
