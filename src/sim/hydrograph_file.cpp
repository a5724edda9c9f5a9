// The hydrograph and sedigraph file of one element ("element-N-hydsed.xls": tab-separated
// text with CR LF line ends) and the hydrology summary derived from the same rows.
// Times are written in minutes whatever the catchment's time unit, as the column header says.
#include <algorithm>

#include "base/file_writing.h"
#include "base/units.h"
#include "sim/simulation.h"

namespace orvante {

namespace {

constexpr const char* HydrographHeader =
    "#\tTime(min)\tRain(mm/h)\tInfiltration(mm/h)\tRunoff(mm/h)\tDischarge(m^3/min)\t"
    "Sediment Coc.(m^3/m^3)\tSediment disch.(kg/min)";

void AppendLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append("\r\n");
}

// The file's text: a header naming the element and its contributing area [m^2 and ha], the
// column header, and one line per step row (discharge written in m^3/min).
std::string HydrographText(const TRunArray<TStepRow, 1>& table, int stepCount, int elementNo,
                           double area) {
  std::string text;
  AppendLine(text,
             "#\tORVANTE 2010 " + std::string(79, '-') + " Plotting file GNUPLOT 4.2 compatible");
  AppendLine(text, "#\tHydrograph for element: " + FormatInteger(elementNo));
  AppendLine(text, "#\t" + std::string(32, '-'));
  AppendLine(text, "#\tContributing area: " + FormatGeneral(area, 9) + " m^2   " +
                       FormatGeneral(area / units::SquareMetresPerHectare, 9) + " ha");
  AppendLine(text, "#");
  AppendLine(text, HydrographHeader);
  for (int j = 1; j <= stepCount; ++j) {
    const TStepRow& row = table[j];
    AppendLine(text, FormatFixed(row.Time, 15, 2) + "\t" + FormatFixed(row.Rain, 9, 8) + "\t" +
                         FormatFixed(row.Infiltration, 9, 8) + "\t" +
                         FormatFixed(row.Runoff, 9, 8) + "\t" +
                         FormatFixed(units::SecondsPerMinute * row.Discharge, 9, 8) + "\t" +
                         FormatFixed(row.Concentration, 9, 8) + "\t" +
                         FormatFixed(row.SedimentDischarge, 9, 8));
  }
  return text;
}

// Each row's rain [mm/h]: the intensity of gauge 1's rainfall interval the row's time [min]
// falls in, the intervals taken in order.
void SetRowRainfall(TRunArray<TStepRow, 1>& table, int stepCount, const TEvent& event) {
  int k = 1;  // rainfall interval of the row
  for (int j = 1; j <= stepCount; ++j) {
    TStepRow& row = table[j];
    if (event.RainTime[1][k + 1] / units::SecondsPerMinute < row.Time) k = k + 1;
    row.Rain = units::MillimetresPerHourPerMetrePerSecond * event.CumRain[1][k];
  }
}

}  // namespace

// The rows of the current element's hydrograph and its summary, then its file
// "element-N-hydsed.xls" in OutputDirectory (none when the run has no output directory).
void TSimulationOrvante2007::WriteHydrograph(double specificGravity) {
  HydrographRowsAndSummary(specificGravity);
  SetRowRainfall(StepTable, StepCount, Event);
  // A run without an output directory keeps the rows in memory only.
  if (OutputDirectory.empty()) return;
  WriteWholeFile(
      OutputDirectory / ("element-" + FormatInteger(CurrentElement.ElementNo) + "-hydsed.xls"),
      HydrographText(StepTable, StepCount, CurrentElement.ElementNo,
                     CurrentElement.ContributingArea));
}

// Rows 1..StepCount of StepTable from the step series: time [min], infiltration [mm/h],
// discharge [m^3/s], runoff [mm/h] per contributing area and sediment discharge [kg/min] of
// sediment of the given specific gravity; and CurrentSummary's runoff volume [m^3], time to
// runoff, runoff duration and the peaks of flow and sediment with their times [min], net
// rainfall [mm] and peak rainfall rate [mm/h]. A runoff still running at the last row lasts
// to it.
void TSimulationOrvante2007::HydrographRowsAndSummary(double specificGravity) {
  const double timeStep = Catchment.TCatchmentRec.TimeStep;  // [s]
  const double area = CurrentElement.ContributingArea;       // [m^2]
  TElementSummary& s = CurrentSummary;
  s.PeakFlowRate = s.TimeToPeakFlow = s.PeakSedimentDischarge = s.TimeToPeakSediment = 0.0;
  s.TimeToRunoff = s.RunoffDuration = s.PeakRainfallRate = s.TotalRunoffVolume = 0.0;

  for (int j = 1; j <= StepCount; ++j) {
    TStepRow& row = StepTable[j];
    row.Time = StepTime[j] / units::SecondsPerMinute;
    row.Infiltration = StepInfiltration[j];
    row.Discharge = OutletDischarge[j];
    s.TotalRunoffVolume = s.TotalRunoffVolume + timeStep * row.Discharge;
    // An element without contributing area (a thalweg, a channel without contributors)
    // has no runoff rate.
    row.Runoff =
        area > 0.0 ? units::MillimetresPerHourPerMetrePerSecond * row.Discharge / area : 0.0;
    row.SedimentDischarge = units::SecondsPerMinute * row.Discharge * units::WaterDensity *
                            row.Concentration * specificGravity;

    if (row.Runoff > 0.0 && s.TimeToRunoff <= 0.0) s.TimeToRunoff = row.Time;
    if (s.TimeToRunoff > 0.0 && s.RunoffDuration <= 0.0 && row.Runoff == 0.0 &&
        row.Time > s.TimeToRunoff) {
      s.RunoffDuration = row.Time - s.TimeToRunoff;
    }
    if (row.Runoff > s.PeakFlowRate) {
      s.PeakFlowRate = row.Runoff;
      s.TimeToPeakFlow = row.Time;
    }
    if (row.SedimentDischarge > s.PeakSedimentDischarge) {
      s.PeakSedimentDischarge = row.SedimentDischarge;
      s.TimeToPeakSediment = row.Time;
    }
  }
  s.NetRainfall = units::MillimetresPerMetre * CurrentElement.NetRainDepth;
  s.PeakRainfallRate = PeakNetRainfallRate();
  if (StepCount >= 1 && s.RunoffDuration <= 0.0 && StepTable[StepCount].Runoff > 0.0) {
    s.RunoffDuration = StepTable[StepCount].Time - s.TimeToRunoff;
  }
}

// The largest net rainfall intensity [mm/h] that reaches the current element within the
// simulated period: the plane procedure's net rain series over the rainfall intervals that
// begin before the end of the simulation. Channels and thalwegs receive no rain of their own.
double TSimulationOrvante2007::PeakNetRainfallRate() const {
  if (CurrentElement.ElementKind != TElementKind::Plane) return 0.0;
  // The plane keeps its net rain series per rainfall interval in row 0 of RainRateSeries.
  const int g = CurrentElement.RainGauge;
  double peak = 0.0;
  for (int j = 1; j < Event.PairCount; ++j) {
    if (!(Event.RainTime[g][j] < Catchment.TCatchmentRec.SimulationTime)) break;
    peak = std::max(peak, units::MillimetresPerHourPerMetrePerSecond * Event.RainRateSeries[0][j]);
  }
  return peak;
}

}  // namespace orvante
