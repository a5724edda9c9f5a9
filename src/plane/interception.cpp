// Rainfall on a plane before its time loop: canopy interception of every rain interval of the
// element's gauge, the interception table in the log, the rainfall depth that falls within the
// simulated period, the kinetic energy of leaf drip and direct throughfall, and the net rain
// intensity series that drives the time loop.
//
// Units: gauge depths in mm (CumRainCopy), times in s, interval intensities in m/s (CumRain
// after the unit conversion) and in mm/h (IntervalIntensity), energies in J/m^2 per mm.
// IntervalTable and EnergyTable are program-wide: a plane overwrites only the records of its
// own intervals (1..NT - 1, and NT for the energies). The net rain series of the element is
// row 0 of the event's RainRateSeries.
#include <cmath>
#include <numbers>
#include <string>

#include "base/number_format.h"
#include "plane/rainfall_laws.h"
#include "sim/simulation.h"

namespace orvante {

void TSimulationOrvante2007::Interception() {
  TElement& element = CurrentElement;
  const int g = element.RainGauge;
  const int nt = Event.PairCount;
  const double s = element.MaxInterceptionStorage;
  const double c = element.VegetationCover;
  const double a = element.PlantStemAngle * std::numbers::pi / 180.0;

  double previousCumulative = 0.0;  // [mm] canopy catch up to breakpoint j - 1
  element.TotalInterception = 0.0;
  for (int j = 2; j <= nt; ++j) {
    TIntervalRecord& interval = IntervalTable[j - 1];
    interval.IntervalRain = Event.CumRainCopy[g][j] - Event.CumRainCopy[g][j - 1];
    const double canopyRain = c * interval.IntervalRain;
    const double cumulative = CanopyInterception(Event.CumRainCopy[g][j], s, c);
    interval.Intercepted = cumulative - previousCumulative;
    previousCumulative = cumulative;
    element.TotalInterception = element.TotalInterception + interval.Intercepted;
    const double canopyDrainage = canopyRain - interval.Intercepted;
    if (element.LeafShape < 0 || element.LeafShape > 2) {
      Report(ecPlantShape);
      element.LeafShape = 1;
    }
    interval.StemFlow = StemFlowDepth(canopyDrainage, element.LeafShape, a);
    interval.LeafDrip = canopyDrainage - interval.StemFlow;
    interval.Throughfall = interval.IntervalRain > 0.0 ? interval.IntervalRain - canopyRain : 0.0;
    interval.Intercepted = interval.Intercepted / 1000.0;  // m from here on
  }

  if ((element.OutputFlags & 2) != 0) {
    Guarded([&] { return "WriteVegetation(" + FormatInteger(CurrentIndex) + ")"; },
            ecWriteVegetation, [&] { WriteVegetation(); });
  }
}

void TSimulationOrvante2007::WriteVegetation() {
  const int g = CurrentElement.RainGauge;
  const std::string separator = "\t  ";
  LogLine("");
  LogLine("\tINTERCEPTION DATA FOR ELEMENT " + CurrentElement.ElementLabel);
  LogLine("\tALL DATA EXPRESSED AS MM PER TIME DEPTH PAIR");
  LogLine("\tTIME\t  RAIN\t  TFALL\t  DRIP\t  STEM\t  VEGSTORE\t  ERROR");
  LogLine("\tMIN\t  MM\t\t  MM\t\t  MM\t\t  MM\t\t  MM\t\t   %");
  for (int i = 1; i <= Event.PairCount; ++i) {
    const TIntervalRecord& interval = IntervalTable[i];
    const double rain = interval.IntervalRain;
    const double vegStore = 1000.0 * interval.Intercepted;  // [mm]
    const double difference =
        rain - (interval.LeafDrip + interval.Throughfall + interval.StemFlow + vegStore);
    const double error = difference == 0.0 ? 0.0 : 100.0 * difference / rain;  // [%]
    LogLine("\t" + FormatFixed(Event.RainTime[g][i] / 60.0, 4, 0) + separator +
            FormatFixed(rain, 6, 3) + separator + FormatFixed(interval.Throughfall, 6, 3) +
            separator + FormatFixed(interval.LeafDrip, 6, 3) + separator +
            FormatFixed(interval.StemFlow, 6, 3) + separator + FormatFixed(vegStore, 7, 5) +
            separator + FormatFixed(error, 7, 5));
  }
}

void TSimulationOrvante2007::KineticEnergy() {
  const int g = CurrentElement.RainGauge;
  const double dripEnergy = LeafDripEnergyPerMm(CurrentElement.PlantHeight);
  for (int i = 1; i <= Event.PairCount; ++i) {
    TIntervalRecord& interval = IntervalTable[i];
    TEnergyRecord& energy = EnergyTable[i];
    const double minutes =
        (BreakpointEntry(Event.RainTime, g, i + 1) - Event.RainTime[g][i]) / 60.0;
    interval.IntervalIntensity = 60.0 * interval.IntervalRain / minutes;  // [mm/h]

    energy.LeafDripEnergy =
        interval.IntervalRain > 0.0 ? dripEnergy * interval.LeafDrip / interval.IntervalRain : 0.0;

    const double intensity = interval.IntervalIntensity;
    if (intensity <= 0.0 || interval.IntervalRain <= 0.055) {
      energy.ThroughfallEnergy = 0.0;
    } else {
      energy.ThroughfallEnergy =
          ThroughfallEnergyPerMm(intensity) * interval.Throughfall / interval.IntervalRain;
    }

    if (energy.LeafDripEnergy < 0.0) energy.LeafDripEnergy = 0.0;
    if (energy.ThroughfallEnergy < 0.0) energy.ThroughfallEnergy = 0.0;
  }
}

void TSimulationOrvante2007::WindowRainfall() {
  TElement& element = CurrentElement;
  const int g = element.RainGauge;
  const int nt = Event.PairCount;
  const TGaugeSeries& time = Event.RainTime;      // [s]
  const TGaugeSeries& depth = Event.CumRainCopy;  // [mm]
  const double endTime = Catchment.TCatchmentRec.SimulationTime;
  const double total = element.TotalInterception;  // [mm]

  double endDepth = depth[g][nt];  // [mm] gauge rain up to the end of the simulated period
  double remaining = 0.0;          // [mm] interception that falls after the period
  if (endTime < time[g][nt]) {
    remaining = total;
    for (int j = 2; j <= nt; ++j) {
      if (time[g][j - 1] <= endTime && endTime < time[g][j]) {
        const double f = (endTime - time[g][j - 1]) / (time[g][j] - time[g][j - 1]);
        endDepth = depth[g][j - 1] + f * (depth[g][j] - depth[g][j - 1]);
        if (total >= NoRainDepth) remaining = remaining - f * remaining;
      } else if (total >= NoRainDepth) {
        const double x = element.RainFactor * BreakpointEntry(depth, g, j + 1);
        remaining = x < remaining ? remaining - x : 0.0;
      }
    }
  }
  element.NetRainDepth = (element.RainFactor * endDepth - (total - remaining)) / 1000.0;
}

void TSimulationOrvante2007::NetRain() {
  const TElement& element = CurrentElement;
  const int g = element.RainGauge;
  const bool listing = (element.OutputFlags & 4) != 0;
  if (listing) {
    LogLine("");
    LogLine("\t\tRAINFALL HYETOGRAPH FOR PLANE NO." + FormatInteger(element.ElementNo));
    LogLine("\t\t\t(AFTER INTERCEPTION REMOVED)");
    LogLine("\t\t\t\t\t\t\tKinetic Energy (J/m2/mm)");
    LogLine("\tTIME (MIN)\t\tINTENSITY(mm/h)\t\tRain\tLeaf Drip");
  }
  for (int j = 1; j <= Event.PairCount; ++j) {
    double rate = element.RainFactor * Event.CumRain[g][j];   // [m/s]
    const double intercepted = IntervalTable[j].Intercepted;  // [m]
    if (intercepted >= NoRainDepth) {
      const double dt = BreakpointEntry(Event.RainTime, g, j + 1) - Event.RainTime[g][j];
      rate = intercepted > dt * rate ? 0.0 : rate - intercepted / dt;
    }
    Event.RainRateSeries[0][j] = rate;
    if (listing) {
      LogLine("\t" + FormatFixed(Event.RainTime[g][j] / 60.0, 8, 1) + "\t\t\t" +
              FormatFixed(3600000.0 * rate, 8, 2) + "\t\t\t" +
              FormatFixed(EnergyTable[j].ThroughfallEnergy, 8, 3) + "\t" +
              FormatFixed(EnergyTable[j].LeafDripEnergy, 8, 3));
    }
  }
  LogLine("");
  LogLine("\tThe rain gage for plane " + FormatInteger(element.ElementNo) + " is gage No." +
          FormatInteger(element.RainGauge));
  LogLine("\tGage weight is " + FormatFixed(element.RainFactor, 5, 2) + ", interception is " +
          FormatFixed(element.TotalInterception, 5, 2));
}

}  // namespace orvante
