// Unit factors and physical constants of the model. Each factor converts by multiplication
// in the direction its name says (MillimetresPerMetre: depth [mm] = depth [m] *
// MillimetresPerMetre) and by division the other way; a division by a factor gives the same
// double as the literal it replaces, so a formula keeps its exact result.
#pragma once

namespace orvante::units {

// Length, area and volume.
inline constexpr double MillimetresPerMetre = 1000.0;
inline constexpr double CentimetresPerMetre = 100.0;
inline constexpr double MillimetresPerCentimetre = 10.0;
inline constexpr double MicrometresPerMillimetre = 1000.0;
inline constexpr double MicrometresPerMetre = 1e6;
inline constexpr double SquareMetresPerHectare = 10000.0;
inline constexpr double SquareCentimetresPerSquareMetre = 10000.0;
inline constexpr double SquareMetresPerSquareMillimetre = 1e-6;  // m^2/s per mm^2/s
inline constexpr double CubicMetresPerCubicCentimetre = 1e-6;

// Time.
inline constexpr double SecondsPerMinute = 60.0;
inline constexpr double SecondsPerHour = 3600.0;
inline constexpr double MinutesPerHour = 60.0;

// Rates: a rain or infiltration rate [mm/h] per [m/s] (1000 mm/m x 3600 s/h).
inline constexpr double MillimetresPerHourPerMetrePerSecond = 3600000.0;
// A rate [mm/min] per [m/s] (1000 mm/m x 60 s/min).
inline constexpr double MillimetresPerMinutePerMetrePerSecond = 60000.0;

// Ratios.
inline constexpr double PercentPerFraction = 100.0;

// Physical constants.
inline constexpr double WaterDensity = 1000.0;         // [kg/m^3]
inline constexpr double GravityCgs = 981.0;            // acceleration of gravity [cm/s^2]
inline constexpr double QuartzSpecificGravity = 2.65;  // sediment grains [-], the default

}  // namespace orvante::units
