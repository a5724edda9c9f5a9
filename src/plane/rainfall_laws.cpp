// Canopy interception, stem flow and rainfall kinetic energy laws (see rainfall_laws.h).
#include "plane/rainfall_laws.h"

#include <cmath>

namespace orvante {

double CanopyInterception(double p, double s, double c) {
  // Climbs towards the ceiling s * c without a branch: p = 1 mm already gives about 63 % of it.
  return (1.0 - std::exp(-p)) * s * c;
}

double StemFlowDepth(double drainage, int leafShape, double stemAngle) {
  switch (leafShape) {
    case 1:
      return 0.5 * drainage * std::cos(stemAngle) * std::sin(stemAngle) * std::sin(stemAngle);
    case 2:
      return 0.5 * drainage * std::cos(stemAngle);
    // Unlisted shape numbers count as 0, with no error.
    default:
      return 0.0;
  }
}

double LeafDripEnergyPerMm(double h) {
  return 39.9455 - 40.6442 * std::exp(-0.26507 * h);
}

double ThroughfallEnergyPerMm(double i) {
  // The logarithm needs i above zero; below about 0.052 mm/h the result turns negative.
  if (i <= 6.4) return 10.48 + 8.15 * std::log10(i);
  return 28.3 * (1.0 - 0.52 * std::exp(-0.042 * i));
}

}  // namespace orvante
