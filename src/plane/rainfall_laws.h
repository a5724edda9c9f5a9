// Canopy and rainfall-energy laws of the interception step, as free functions of plain numbers.
// Depths in mm, intensities in mm/h, energies in J/m^2 per mm of rain.
#pragma once

namespace orvante {

// Depth caught by a canopy of storage s [mm] and cover c [-] once the cumulative gauge rain
// is p [mm]: (1 - exp(-p)) * s * c. The exponent is the rain depth itself, not p / s.
double CanopyInterception(double p, double s, double c);

// Part of the canopy drainage [mm] that runs down the stems for leaf shape 0 (none),
// 1 (bladed leaves: 0.5 cos a sin^2 a) or 2 (broad leaves: 0.5 cos a); a = stem angle [rad].
double StemFlowDepth(double drainage, int leafShape, double stemAngle);

// Kinetic energy of leaf drip per mm [J/m^2/mm] from plants of height h [m]; negative for
// plants lower than about 0.065 m.
double LeafDripEnergyPerMm(double h);

// Kinetic energy of direct throughfall per mm [J/m^2/mm] at rainfall intensity i > 0 [mm/h]:
// 10.48 + 8.15 log10(i) up to 6.4 mm/h, above it the exponential law of van Dijk et al.
// (2002), 28.3 (1 - 0.52 exp(-0.042 i)); the two laws meet at 6.4 mm/h.
double ThroughfallEnergyPerMm(double i);

}  // namespace orvante
