// Infiltrability laws of Parlange and Smith (1978) and Morel-Seytoux (1981) with the time
// compression approximation of Assouline et al. (2007); see infiltration_laws.h.
#include "plane/infiltration_laws.h"

#include <cmath>

namespace orvante {

double ParlangeSmithRate(double F, double r, double B, double Ks) {
  if (r <= Ks) return r;
  const double cap = 1.001 * r;
  double infiltrability = 10000.0;  // no limit before anything has infiltrated
  if (F > 0.0) {
    const double x = F / B;
    infiltrability = x >= 80.0 ? Ks : Ks * std::exp(x) / (std::exp(x) - 1.0);
  }
  return infiltrability < cap ? infiltrability : cap;
}

double MorelSeytouxPondingTime(double B, double r, double Ks) {
  return (B / r) * std::log(r / (r - Ks));
}

void MorelSeytouxRate(double& f, double& Fp, double r, double Ks, double B, double dt, double t,
                      double tp) {
  if (t < tp) {
    f = r;
    Fp = Fp + dt * r;
    return;
  }
  const double excess = r / Ks - 1.0;
  const double t0 = (Fp + B) * (Fp + B) / (2.0 * Ks * B * excess * excess);
  f = Ks + 0.5 * std::sqrt(2.0 * Ks * (Fp + B) * (Fp + B) / B) / std::sqrt(t - tp + t0);
  if (f >= r) {
    f = r;
    Fp = Fp + dt * r;
  }
}

double EffectiveConductivityAt(double Ks, double a, double b, double t) {
  const double kt = (1.0 + a * std::exp(-b * t)) * Ks;
  return kt < 0.01 ? 0.01 : kt;
}

}  // namespace orvante
