// Sediment process rates (see process_rates.h).
#include "erosion/process_rates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.h"
#include "base/units.h"

namespace orvante {

double WaterDensity(double T) {
  return 0.99983 + 6.38646e-5 * T - 8.08358e-6 * T * T + 4.32203e-8 * T * T * T;
}

TSettlingVelocity::TSettlingVelocity(double conc, double rhos, double nu, double slope, double T)
    : cosAlpha_(std::cos(std::atan(slope))) {
  const double rhoW = WaterDensity(T);                    // [g/cm^3]
  const double rhoF = (1.0 - conc) * rhoW + rhos * conc;  // [g/cm^3] fluid with sediment
  const double delta = (rhos - rhoF) / rhoF;              // [-] relative submerged density
  nuCgs_ = units::SquareCentimetresPerSquareMetre * nu;
  dStarScale_ = Power(delta * units::SettlingGravityCgs / (nuCgs_ * nuCgs_), 1.0 / 3.0);
}

double TSettlingVelocity::Velocity(double diameter) const {
  const double d = diameter * units::CentimetresPerMicrometre;  // [cm]
  const double dStar = d * dStarScale_;
  const double w = nuCgs_ * Power(std::sqrt(25.0 + 1.2 * dStar * dStar) - 5.0, 1.5) / d;  // [cm/s]
  return w * cosAlpha_ / units::CentimetresPerMetre;
}

double SettlingVelocity(double conc, double rhos, double diameter, double nu, double slope,
                        double T) {
  return TSettlingVelocity(conc, rhos, nu, slope, T).Velocity(diameter);
}

double CriticalTractiveForce(double reStar) {
  return std::pow(10.0, -0.975 * std::tanh(1.134 * std::log10(reStar / 0.63)) +
                            0.209 * std::tanh(2.285 * std::log10(reStar / 31.63)) - 0.461);
}

double StreamPowerDecay(double d50) {
  return 0.2059 * std::exp(-d50 / 101.45) + 0.08411;
}

double StreamPowerCapacity(double d50, double spow) {
  return StreamPowerCapacityOfDecay(StreamPowerDecay(d50), spow);
}

double GrainReynoldsNumber(double d, double h, double s, double nu) {
  const double uStar = std::sqrt(h * units::GravityCgs * s);
  return d * uStar / (units::SquareCentimetresPerSquareMetre * nu);
}

double EffectiveStreamPower(double omega, double h) {
  return Power(omega, 1.5) / Power(h, 0.667);
}

double CriticalEffectiveStreamPower(double thetaC, double conc, double rhos, double d, double v,
                                    double h) {
  const double rhoM = (1.0 - conc) * 1.0 + rhos * conc;
  const double delta = (rhos - rhoM) / rhoM;
  const double tau = delta * thetaC * units::GravityCgs * d * v;
  return EffectiveStreamPower(0.5 * tau, h);
}

double EffectiveStreamPowerCapacity(double spow, double omegaC, double d50, double rhos, double q) {
  if (!(spow > omegaC && q > 0.0)) return 0.0;
  double capacity =
      IntPower(Power(spow - omegaC, 1.0 / 7.0) - 1.0, 5) * (19.0 - d50 / 30.0) * 0.0001 / rhos / q;
  if (capacity > 0.3) capacity = 0.3;
  return capacity;
}

double NearBedFactor(double vs, double a2, double s, bool holdPeak) {
  constexpr double peakZ = 0.5320978145690279;  // [-] where d ln F / dZ = 0
  const double ustar = std::sqrt(a2 * units::Gravity * s);
  double Z = vs / (0.41 * ustar * (1.0 + (vs / ustar) * (vs / ustar)));
  if (holdPeak) Z = std::min(Z, peakZ);
  return std::pow(9.0, Z) * std::sin(std::numbers::pi * Z) / (std::numbers::pi * Z);
}

double ErosionCoefficientBeta(double x, double j) {
  return x >= 0.0 ? std::exp(-0.85 * j) : 1.0;
}

double ErrorFunction(double x) {
  return std::sqrt(1.0 - std::exp(-4.0 * x * x / std::numbers::pi));
}

namespace {

// Cumulative probability of the standard normal variate z * sqrt(2).
double NormalProbability(double z) {
  return z > 0.0 ? 0.5 + ErrorFunction(z) / 2.0 : 0.5 - ErrorFunction(-z) / 2.0;
}

}  // namespace

TTruncatedMedianTable::TTruncatedMedianTable(double d50, double dMax, double k)
    : d50_(d50),
      dMax_(dMax),
      k_(k),
      sigma_((std::log(dMax) - std::log(d50)) / k),
      logD50_(std::log(d50)),
      spread_(std::numbers::sqrt2 * sigma_) {
  const double step = (std::log(dMax) - std::log(0.1)) / (GridPoints - 1);
  double g = std::log(0.1);
  for (int i = 0; i < GridPoints; ++i) {
    if (i > 0) g = g + step;
    g_[i] = g;
    z_[i] = (g - logD50_) / sigma_ / std::numbers::sqrt2;
    f_[i] = NormalProbability(z_[i]);
  }
}

double TTruncatedMedianTable::Median(double dTrunc) const {
  const double zT = (std::log(dTrunc) - logD50_) / sigma_ / std::numbers::sqrt2;
  const double fT = NormalProbability(zT);
  // A truncation so far in the lower tail that the distribution has no share below it in
  // double precision: the steep tail puts the truncated median at the truncation itself.
  if (fT == 0.0) return std::clamp(dTrunc, std::exp(g_[0]), dMax_);
  // The first grid point whose share r = F / F(dTrunc) of the truncated distribution exceeds
  // one half; F rises along the grid, so does r, and halving finds it.
  const auto share = [&](int i) { return f_[i] / fT; };
  int low = 0;  // the first point is at or after low
  int high = GridPoints;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (share(middle) > 0.5) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const int i = low;
  // F(dMax) > 0.5 and fT <= 1, so the last grid point always exceeds 0.5 for a finite sigma.
  if (i == GridPoints) return dMax_;
  if (i == 0) return std::exp(g_[0]);  // no lower neighbour: the grid diameter itself
  const double r = share(i);
  const double rPrevious = share(i - 1);
  const double zPrevious = z_[i - 1];
  const double zStar = zPrevious + (z_[i] - zPrevious) / (r - rPrevious) * (0.5 - rPrevious);
  return std::exp(spread_ * zStar + logD50_);
}

double TruncatedMedianDiameter(double d50, double dMax, double dTrunc, double k) {
  return TTruncatedMedianTable(d50, dMax, k).Median(dTrunc);
}

}  // namespace orvante
