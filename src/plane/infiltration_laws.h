// Infiltrability laws of the plane infiltration, as free functions of plain numbers.
// Depths in mm, rates in mm/min, times in min.
//
//   Parlange and Smith (1978): f = Ks e^x / (e^x - 1), x = F / B.
//   Morel-Seytoux (1981) with the time compression approximation of Assouline et al. (2007):
//   before ponding all supply infiltrates; after it f = Ks + 0.5 sqrt(2 Ks (Fp + B)^2 / B)
//   / sqrt(t - tp + t0), with t0 the compressed time that gives f = r at ponding.
#pragma once

namespace orvante {

// Infiltration rate [mm/min] for cumulative infiltration F [mm], supply r [mm/min], capillary
// storage B [mm] and conductivity Ks [mm/min]: r when r <= Ks; otherwise the infiltrability
// (10,000 while nothing has infiltrated, Ks once F / B >= 80), at most 1.001 r.
double ParlangeSmithRate(double F, double r, double B, double Ks);

// Ponding time [min] of a node under supply r > Ks [mm/min]: (B / r) ln(r / (r - Ks)).
double MorelSeytouxPondingTime(double B, double r, double Ks);

// Updates the infiltration rate f [mm/min] and the depth infiltrated before ponding Fp [mm]
// for supply r, conductivity Ks (r > Ks), capillary storage B, step length dt [min], at time
// t [min] with ponding time tp [min].
void MorelSeytouxRate(double& f, double& Fp, double r, double Ks, double B, double dt, double t,
                      double tp);

// Saturated conductivity Ks [mm/min] after the time factor 1 + a exp(-b t) (t in min, b per
// min), held at 0.01 mm/min or more so that it stays positive for a < -1.
double EffectiveConductivityAt(double Ks, double a, double b, double t);

}  // namespace orvante
