// Trapezoidal channel section as a function of the flow area A [m^2], and the cumulative
// infiltration through the channel bed.
//
// The section is held as r = BottomRatio = b / SideSum [m] (b the bottom width), SideSum =
// z_r + z_l and BankFactor = sqrt(1 + z_r^2) + sqrt(1 + z_l^2), z = 1 / bank slope (run per
// unit rise). Writing the area as A = SideSum / 2 ((h + r)^2 - r^2) gives every quantity
// directly from A: the shifted depth S = h + r = sqrt(r^2 + 2 A / SideSum), the water-surface
// width T = S SideSum, the wetted perimeter P = h BankFactor + b and the discharge of the flow
// law Q = Alpha A^m / P^(m - 1) (m = 1.5, Alpha = sqrt(slope) / n: Chezy's law with C = 1 / n).
//
// Surprising but deliberate: only part of the wetted perimeter infiltrates while the flow is
// shallow (WettedFraction); the bottom width of that fraction is ChanBottom, the bottom width
// as the channel was set up, even where the solver has raised a vanishing BottomRatio.
#pragma once

#include <cmath>

namespace orvante {

struct TChannelSection {
  double BottomRatio = 0.0;  // r [m] bottom width / SideSum
  double SideSum = 0.0;      // [-] z_r + z_l
  double BankFactor = 0.0;   // [-] sqrt(1 + z_r^2) + sqrt(1 + z_l^2)
  double ChanBottom = 0.0;   // [m] bottom width of the infiltrating fraction
};

// An area [m^2] below zero by no more than RoundOffArea is round-off of a dry node: the
// section functions take it as 0; an area further below zero is left to fail in them.
inline constexpr double RoundOffArea = 1e-8;  // [m^2] the dry-node area of the channel solver
constexpr double SectionArea(double A) {
  return A < 0.0 && A >= -RoundOffArea ? 0.0 : A;
}

// The section at one flow area: the values every other quantity of that area is built from,
// so that a caller needing several of them takes the square root of the shifted depth once.
struct TChannelLevel {
  double A = 0.0;  // [m^2] flow area, a round-off area below zero taken as 0
  double S = 0.0;  // [m] shifted depth h + r
  double P = 0.0;  // [m] wetted perimeter
};

// S = sqrt(r^2 + 2 A / SideSum) [m]; the flow depth is S - r.
inline double ShiftedDepth(const TChannelSection& c, double area) {
  const double A = SectionArea(area);
  return std::sqrt(c.BottomRatio * c.BottomRatio + 2.0 * A / c.SideSum);
}

// Wetted perimeter h BankFactor + SideSum r [m] of the shifted depth S = h + r [m].
inline double PerimeterOfShiftedDepth(const TChannelSection& c, double S) {
  const double h = S - c.BottomRatio;
  return h * c.BankFactor + c.SideSum * c.BottomRatio;
}

// The level of the area (inline, as the two above: the channel objective takes it at every
// trial area).
inline TChannelLevel ChannelLevel(const TChannelSection& c, double area) {
  TChannelLevel l;
  l.A = SectionArea(area);
  l.S = ShiftedDepth(c, l.A);
  l.P = PerimeterOfShiftedDepth(c, l.S);
  return l;
}

// Water-surface width T = S SideSum [m].
double ChannelTopWidth(const TChannelSection& c, double A);
double ChannelTopWidth(const TChannelSection& c, const TChannelLevel& l);
// Wetted perimeter P = h BankFactor + SideSum r [m].
double WettedPerimeter(const TChannelSection& c, double A);
// Discharge Q = Alpha A^m / P^(m - 1) [m^3/s].
double ChannelDischarge(const TChannelSection& c, double Alpha, double m, double A);
// Wave celerity dQ/dA = Alpha (A/P)^(m-1) (m - (m-1) A (BankFactor / SideSum) / (S P)) [m/s].
double Celerity(const TChannelSection& c, double Alpha, double m, double A);
double Celerity(const TChannelSection& c, double Alpha, double m, const TChannelLevel& l);
// The same with the power (A/P)^(m-1) of the level given, as a caller that needs it besides
// has it (the bits are the same).
// (Inline: the channel objective takes it at every trial area.)
inline double Celerity(const TChannelSection& c, double Alpha, double m, const TChannelLevel& l,
                       double radiusPower) {
  const double A = l.A;
  const double P = l.P;
  const double S = l.S;
  return Alpha * radiusPower * (m - (m - 1.0) * A * (c.BankFactor / c.SideSum) / (S * P));
}
// Infiltrating part of the wetted perimeter: min(1, h / (0.15 sqrt(ChanBottom))) [-].
double WettedFraction(const TChannelSection& c, double A);
// WettedFraction x WettedPerimeter [m]: the infiltrating width of the bed.
double InfiltratingPerimeter(const TChannelSection& c, double A);
double InfiltratingPerimeter(const TChannelSection& c, const TChannelLevel& l);

// Head area [m^2] of a triangular channel (no bottom) carrying Q [m^3/s]: the inverse of
// Q = Alpha A^m / P^(m-1) with P = BankFactor sqrt(2 A / SideSum):
// A = ((2 BankFactor^2 / SideSum)^((m-1)/2) Q / Alpha)^(2 / (1 + m)).
double TriangularArea(double BankFactor, double SideSum, double Alpha, double m, double Q);

// Cumulative infiltrated depth Fnew [m] at the end of an interval dt [s] that starts at Fold,
// for the capacity f = K / (1 - exp(-F / B)) (K [m/s] saturated conductivity, B [m] the
// storage-suction factor (max - initial moisture) x capillary drive), by Newton's method on
// its integrated form F + B exp(-F/B) = F_old + B exp(-F_old/B) + K dt, at most 50 steps,
// relative step below 0.0005. Fnew is written only on convergence; B <= 0 writes nothing and
// counts as converged. Returns false when 50 steps did not converge.
bool ChannelInfiltration(double Fold, double& Fnew, double dt, double K, double B);

}  // namespace orvante
