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
inline constexpr double CentimetresPerMicrometre = 1e-4;
inline constexpr double SquareMetresPerHectare = 10000.0;
inline constexpr double SquareCentimetresPerSquareMetre = 10000.0;
inline constexpr double SquareMetresPerSquareMillimetre = 1e-6;  // m^2/s per mm^2/s
inline constexpr double CubicMetresPerCubicCentimetre = 1e-6;

// Mass.
inline constexpr double KilogramsPerTonne = 1000.0;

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
inline constexpr double QuartzSpecificGravity = 2.65;  // sediment grains [-], the default

// Acceleration of gravity. The model takes two values of it: 981 cm/s^2 in the stream powers,
// the critical shear stress and the shear velocity of the grain Reynolds number (and the same
// value in metres, 9.81 m/s^2, in the shear velocity of the near-bed concentration factor);
// 980.66 cm/s^2 in the dimensionless grain size of the settling velocity.
inline constexpr double GravityCgs = 981.0;                          // [cm/s^2]
inline constexpr double Gravity = GravityCgs / CentimetresPerMetre;  // [m/s^2]
inline constexpr double SettlingGravityCgs = 980.66;                 // [cm/s^2]
static_assert(Gravity == 9.81, "the metre value is the exact double of 9.81");

}  // namespace orvante::units
