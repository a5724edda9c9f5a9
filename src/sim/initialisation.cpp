// Initialisation of a run and the unit conversions: times from the user's unit to seconds
// and back, the cumulative rainfall curve (mm) into interval intensities (m/s), saturated
// conductivities from mm/h to m/s, and the kinematic viscosity of water (m^2/s).
#include <cmath>

#include "base/units.h"
#include "sim/simulation.h"
#include "sim/unit_conversion.h"

namespace orvante {

// Kinematic viscosity of water at the air temperature [deg C], m^2/s
// (about 1.0016e-6 at 20 deg C).
double WaterViscosityAt(double airTemperature) {
  return units::SquareMetresPerSquareMillimetre *
         (1.41112 * std::exp(-airTemperature / 24.54362) + 0.37695);
}

double SedimentLadenViscosity(double nu0, double c) {
  return nu0 * (1.0 + 0.4756 * (1.0 - std::exp(-2009.57 * c)) * std::exp(8.878 * c));
}

// Seconds per time unit: 1 seconds, 2 minutes, 3 hours; 0 for a code out of range.
double TimeUnitFactor(std::int32_t timeUnits) {
  switch (timeUnits) {
    case 1:
      return 1.0;
    case 2:
      return units::SecondsPerMinute;
    case 3:
      return units::SecondsPerHour;
    default:
      return 0.0;
  }
}

void TSimulationOrvante2007::InitialiseData() {
  TCatchmentRec& header = Catchment.TCatchmentRec;

  // The state was sized and zeroed with the object (SizeState); the step times and the
  // event's working series start from zero over the run's steps.
  LastStepIndex = TimeStepCount - 1;
  StepTime.Fill(0, LastStepIndex, 0.0);
  for (int g = 0; g <= MaxGaugeIndex; ++g) {
    Event.RainRateSeries[g].Fill(0, LastStepIndex, 0.0);
    Event.CumRain[g].Fill(0, LastStepIndex, 0.0);
    Event.RainTime[g].Fill(0, LastStepIndex, 0.0);
    Event.CumRainCopy[g].Fill(0, LastStepIndex, 0.0);
  }

  for (int g = 1; g <= Event.GaugeCount; ++g) {
    for (int j = 1; j <= Event.SeriesCount; ++j) {
      Event.RainTime[g][j] = Event.TimeColumn[g][j];
      Event.CumRain[g][j] = Event.RainColumn[g][j];
      Event.CumRainCopy[g][j] = Event.CumRain[g][j];
    }
  }
  // A run never goes beyond the last time of the rainfall curve: it ends this much before it
  // [time units].
  constexpr double endMarginBeforeLastRainTime = 0.001;
  for (int g = 1; g <= Event.GaugeCount; ++g) {
    const double lastRainTime = Event.RainTime[g][Event.PairCount];
    if (!(lastRainTime > header.SimulationTime)) {
      header.SimulationTime = lastRainTime - endMarginBeforeLastRainTime;
    }
  }
  Event.PairCount = Event.SeriesCount;
  WaterViscosity = WaterViscosityAt(header.AirTemperature);

  Guarded("ConvertUnits(1)", ecConvertUnits, [&] { ConvertUnits(1); });
  if (StopFlag) return;

  for (int i = 0; i < Catchment.StoredElementCount; ++i) {
    TElement& e = Catchment.Arr_elements[i];
    e.RemainingStorage = 0.0;
    e.InfiltrationVolume = 0.0;
    e.ElementCounter = 0;
  }
  TotalArea = 0.0;
  TotalVolume = 0.0;
}

void TSimulationOrvante2007::ConvertUnits(int direction) {
  TCatchmentRec& header = Catchment.TCatchmentRec;
  const double F = TimeUnitFactor(header.TimeUnits);
  if (F == 0.0) {
    Report(ecTimeUnits);
    return;
  }
  if (direction == 1) {
    Event.MaxIntensity = 0.0;
    for (int g = 1; g <= Event.GaugeCount; ++g) {
      Event.RainTime[g][1] = F * Event.RainTime[g][1];
      for (int j = 1; j <= Event.PairCount - 1; ++j) {
        Event.RainTime[g][j + 1] = F * Event.RainTime[g][j + 1];
        // Mean intensity of the interval j .. j+1 in m/s (depth in mm, time in s); row j + 1
        // still holds its cumulative depth because rows are converted in increasing order.
        Event.CumRain[g][j] =
            (Event.CumRain[g][j + 1] - Event.CumRain[g][j]) /
            ((Event.RainTime[g][j + 1] - Event.RainTime[g][j]) * units::MillimetresPerMetre);
        if (Event.CumRain[g][j] > Event.MaxIntensity) Event.MaxIntensity = Event.CumRain[g][j];
      }
      Event.CumRain[g][Event.PairCount] = 0.0;  // no interval follows the last point
    }
    for (int e = 0; e < header.ElementCount; ++e) {
      Catchment.Arr_elements[e].SatConductivitySI =
          Catchment.Arr_elements[e].SatConductivity / units::MillimetresPerHourPerMetrePerSecond;
    }
    header.SimulationTime = F * header.SimulationTime;
    header.TimeStep = F * header.TimeStep;
  } else {
    for (int g = 1; g <= Event.GaugeCount; ++g) {
      for (int j = 1; j <= Event.PairCount; ++j) Event.RainTime[g][j] = Event.RainTime[g][j] / F;
    }
    header.SimulationTime = header.SimulationTime / F;
    header.TimeStep = header.TimeStep / F;
  }
}

}  // namespace orvante
