// Sediment process rates as free functions of plain numbers: settling velocity, critical
// Shields parameter, transport-capacity concentration (stream-power and effective-stream-power
// forms), detachment efficiency under cohesion, and the truncated median particle diameter of
// very shallow flow. The simulation object adds the bookkeeping (node arrays, error traces).
//
// Units are those of the formulas: cgs inside the settling velocity and the effective stream
// power (cm, s, g/cm^3), particle diameters in micrometres, concentrations in m^3/m^3.
#pragma once

#include <array>
#include <cmath>

#include "base/numeric.h"

namespace orvante {

// Density of water [g/cm^3] at air temperature T [deg C].
double WaterDensity(double T);

// Settling velocity [m/s] of particles of diameter [um] and density rhos [g/cm^3] in water of
// kinematic viscosity nu [m^2/s] at temperature T [deg C] carrying concentration conc
// [m^3/m^3], on a surface of the given slope [m/m]: the still-water velocity of Cheng (1997),
// w = nu' (sqrt(25 + 1.2 D*^2) - 5)^1.5 / d, times cos(arctan(slope)).
double SettlingVelocity(double conc, double rhos, double diameter, double nu, double slope,
                        double T);

// The same velocity for many diameters in one water and sediment: the terms that do not depend
// on the diameter (the slope's cosine, the viscosity in cgs and the cube root of the
// submerged weight over the squared viscosity) are computed once, and Velocity(diameter)
// returns exactly SettlingVelocity(conc, rhos, diameter, nu, slope, T).
class TSettlingVelocity {
 public:
  TSettlingVelocity(double conc, double rhos, double nu, double slope, double T);
  double Velocity(double diameter) const;

 private:
  double cosAlpha_ = 0.0;    // [-] cos(arctan(slope))
  double nuCgs_ = 0.0;       // [cm^2/s] kinematic viscosity
  double dStarScale_ = 0.0;  // [1/cm] D* per cm of diameter: (Delta g / nu^2)^(1/3)
};

// Ratio F [-] of the near-bed to the depth-mean concentration for settling velocity vs [m/s]
// in flow of area (depth) a2 [m^2 or m] on slope s [m/m]: Z = vs / (0.41 u* (1 + (vs / u*)^2))
// with u* = sqrt(a2 g s), F = 9^Z sin(pi Z) / (pi Z). The fitted curve rises from 1 to its
// peak F = 1.916 at Z = 0.532, then falls to 0 at Z = 1 and turns negative (Z reaches 1.22 for
// coarse grains in shallow flow), where a settling grain would raise the transport deficit.
// With holdPeak the factor keeps its peak value beyond the peak, as the concentration profile
// it stands for keeps steepening with Z.
double NearBedFactor(double vs, double a2, double s, bool holdPeak);

// Critical Shields parameter for the grain Reynolds number reStar:
// 10^(-0.975 tanh(1.134 log10(R / 0.63)) + 0.209 tanh(2.285 log10(R / 31.63)) - 0.461).
double CriticalTractiveForce(double reStar);

// Transport capacity [m^3/m^3] of rill, channel or (ErosionOption 0) sheet flow from stream
// power spow and median diameter d50 [um]: 0.3 (1 - exp(-k spow))^1.5 with the decay
// k = StreamPowerDecay(d50) = 0.2059 exp(-d50 / 101.45) + 0.08411; never above 0.3, and 0
// for zero stream power (without evaluating the formula, which gives 0 there too).
// (Inline: every node of every step goes through it, most of them without flow.)
double StreamPowerDecay(double d50);
inline double StreamPowerCapacityOfDecay(double k, double spow) {
  if (spow == 0.0) return 0.0;
  return 0.3 * Power(1.0 - std::exp(-k * spow), 1.5);
}
double StreamPowerCapacity(double d50, double spow);

// Grain Reynolds number of sheet flow of depth h [cgs as passed] on slope s [m/m] over grains
// of diameter d [cm] in water of viscosity nu [m^2/s]: d sqrt(h 981 s) / (10,000 nu).
double GrainReynoldsNumber(double d, double h, double s, double nu);

// Effective stream power (Bagnold 1980) of flow of depth h [cm] whose stream power is omega
// [g/s^3] (rho g q S in cgs units: water of 1 g/cm^3, unit discharge q [cm^2/s], gravity
// 981 cm/s^2, slope S): omega^1.5 / h^0.667. The exponent is 0.667, not 2/3.
double EffectiveStreamPower(double omega, double h);

// Critical effective stream power of sheet flow of depth h and mean velocity v for grains of
// diameter d [cm] and density rhos [g/cm^3] at concentration conc and critical Shields
// parameter thetaC: (0.5 tau)^1.5 / h^0.667 with tau = Delta thetaC 981 d v. The exponent is
// 0.667, not 2/3.
double CriticalEffectiveStreamPower(double thetaC, double conc, double rhos, double d, double v,
                                    double h);

// Transport capacity [m^3/m^3] of sheet flow with unit discharge q [cm^2/s] > 0 from the
// effective stream power spow above its critical value omegaC:
// ((spow - omegaC)^(1/7) - 1)^5 (19 - d50 / 30) 1e-4 / rhos / q, at most 0.3; 0 when spow is
// not above omegaC. The fifth power keeps the sign of a negative base.
double EffectiveStreamPowerCapacity(double spow, double omegaC, double d50, double rhos, double q);

// Detachment efficiency under cohesion j [kPa] for the relative excess x of transport
// capacity: exp(-0.85 j) when x >= 0, else 1.
double ErosionCoefficientBeta(double x, double j);

// Approximation of the error function for x >= 0: sqrt(1 - exp(-4 x^2 / pi)).
double ErrorFunction(double x);

// Median diameter [um] of a log-normal particle-size distribution with median d50 and
// largest diameter dMax (sigma = ln(dMax / d50) / k), truncated at dTrunc: interpolated on a
// logarithmic grid of 41 points from 0.1 um to dMax.
double TruncatedMedianDiameter(double d50, double dMax, double dTrunc, double k);

// The same median for one distribution, with the grid and its cumulative probabilities
// tabulated once: Median(dTrunc) returns exactly TruncatedMedianDiameter(d50, dMax, dTrunc, k).
class TTruncatedMedianTable {
 public:
  TTruncatedMedianTable() = default;
  TTruncatedMedianTable(double d50, double dMax, double k);
  bool Describes(double d50, double dMax, double k) const {
    return d50 == d50_ && dMax == dMax_ && k == k_;
  }
  double Median(double dTrunc) const;

 private:
  static constexpr int GridPoints = 41;
  double d50_ = 0.0, dMax_ = 0.0, k_ = 0.0;  // the distribution (0: none yet)
  double sigma_ = 0.0;                       // [-] log-normal spread
  double logD50_ = 0.0;                      // [ln um] the median's logarithm
  double spread_ = 0.0;                      // [-] sqrt(2) sigma
  std::array<double, GridPoints> g_{};       // [ln um] grid diameters
  std::array<double, GridPoints> z_{};       // standardised grid variates
  std::array<double, GridPoints> f_{};       // cumulative probabilities of the grid
};

}  // namespace orvante
