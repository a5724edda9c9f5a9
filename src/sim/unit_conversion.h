// Run constants and time-unit factors of the initialisation.
#pragma once

#include <cstdint>

namespace orvante {

// Kinematic viscosity of water at the air temperature [deg C], m^2/s.
double WaterViscosityAt(double airTemperature);

// Seconds per unit of the catchment's TimeUnits code (1 s, 2 min, 3 h); 0 when out of range.
double TimeUnitFactor(std::int32_t timeUnits);

}  // namespace orvante
