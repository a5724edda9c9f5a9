// Run constants and time-unit factors of the initialisation.
#pragma once

#include <cstdint>

namespace orvante {

// Kinematic viscosity of water at the air temperature [deg C], m^2/s.
double WaterViscosityAt(double airTemperature);

// Kinematic viscosity [m^2/s] of water of clear-water viscosity nu0 [m^2/s] carrying sediment
// at volumetric concentration c [m^3/m^3]: nu0 (1 + 0.4756 (1 - exp(-2009.57 c)) exp(8.878 c)).
double SedimentLadenViscosity(double nu0, double c);

// Seconds per unit of the catchment's TimeUnits code (1 s, 2 min, 3 h); 0 when out of range.
double TimeUnitFactor(std::int32_t timeUnits);

}  // namespace orvante
