// Sediment process rates (see process_rates.h).
#include "erosion/process_rates.h"

#include <cmath>
#include <numbers>

#include "base/numeric.h"

namespace orvante {

double WaterDensity(double T) {
  return 0.99983 + 6.38646e-5 * T - 8.08358e-6 * T * T + 4.32203e-8 * T * T * T;
}

double SettlingVelocity(double conc, double rhos, double diameter, double nu, double slope,
                        double T) {
  const double cosAlpha = std::cos(std::atan(slope));
  const double d = diameter * 0.0001;                     // [cm]
  const double rhoW = WaterDensity(T);                    // [g/cm^3]
  const double rhoF = (1.0 - conc) * rhoW + rhos * conc;  // [g/cm^3] fluid with sediment
  const double delta = (rhos - rhoF) / rhoF;              // [-] relative submerged density
  const double nuCgs = 10000.0 * nu;                      // [cm^2/s]
  const double dStar = d * Power(delta * 980.66 / (nuCgs * nuCgs), 1.0 / 3.0);
  const double w = nuCgs * Power(std::sqrt(25.0 + 1.2 * dStar * dStar) - 5.0, 1.5) / d;  // [cm/s]
  return w * cosAlpha / 100.0;
}

double CriticalTractiveForce(double reStar) {
  return std::pow(10.0, -0.975 * std::tanh(1.134 * std::log10(reStar / 0.63)) +
                            0.209 * std::tanh(2.285 * std::log10(reStar / 31.63)) - 0.461);
}

double StreamPowerCapacity(double d50, double spow) {
  const double k = 0.2059 * std::exp(-d50 / 101.45) + 0.08411;
  return 0.3 * Power(1.0 - std::exp(-k * spow), 1.5);
}

double GrainReynoldsNumber(double d, double h, double s, double nu) {
  const double uStar = std::sqrt(h * 981.0 * s);
  return d * uStar / (10000.0 * nu);
}

double CriticalEffectiveStreamPower(double thetaC, double conc, double rhos, double d, double v,
                                    double h) {
  const double rhoM = (1.0 - conc) * 1.0 + rhos * conc;
  const double delta = (rhos - rhoM) / rhoM;
  const double tau = delta * thetaC * 981.0 * d * v;
  return Power(0.5 * tau, 1.5) / Power(h, 0.667);
}

double EffectiveStreamPowerCapacity(double spow, double omegaC, double d50, double rhos, double q) {
  if (!(spow > omegaC && q > 0.0)) return 0.0;
  double capacity =
      IntPower(Power(spow - omegaC, 1.0 / 7.0) - 1.0, 5) * (19.0 - d50 / 30.0) * 0.0001 / rhos / q;
  if (capacity > 0.3) capacity = 0.3;
  return capacity;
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

double TruncatedMedianDiameter(double d50, double dMax, double dTrunc, double k) {
  const double sigma = (std::log(dMax) - std::log(d50)) / k;
  const double step = (std::log(dMax) - std::log(0.1)) / 40.0;
  const double zT = (std::log(dTrunc) - std::log(d50)) / sigma / std::numbers::sqrt2;
  const double fT = NormalProbability(zT);

  double g = std::log(0.1);
  double zPrevious = 0.0;
  double rPrevious = 0.0;
  for (int i = 1; i <= 41; ++i) {
    if (i > 1) g = g + step;
    const double z = (g - std::log(d50)) / sigma / std::numbers::sqrt2;
    const double r = NormalProbability(z) / fT;
    if (r > 0.5) {
      if (i == 1) return std::exp(g);  // no lower neighbour: the grid diameter itself
      const double zStar = zPrevious + (z - zPrevious) / (r - rPrevious) * (0.5 - rPrevious);
      return std::exp(std::numbers::sqrt2 * sigma * zStar + std::log(d50));
    }
    zPrevious = z;
    rPrevious = r;
  }
  // F(dMax) > 0.5 and fT <= 1, so the last grid point always exceeds 0.5 for a finite sigma.
  return dMax;
}

}  // namespace orvante
