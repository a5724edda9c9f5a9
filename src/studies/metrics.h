// Goodness of fit of a simulated element hydrograph against observed series: the simulated
// values are interpolated linearly to the observed times, and each observed series gets
//   NSE   = 1 - sum (s - o)^2 / sum (o - mean o)^2                 (Nash and Sutcliffe 1970)
//   KGE   = 1 - sqrt((r - 1)^2 + (alpha - 1)^2 + (beta - 1)^2)     (Gupta et al. 2009)
//           r Pearson correlation, alpha = sd s / sd o, beta = mean s / mean o
//   PBIAS = 100 sum (s - o) / sum o   [%]; positive when the model overestimates
//   RMSE  = sqrt(mean (s - o)^2)      [unit of the series]
// and the peak error (simulated minus observed peak, the simulated peak over every step of the
// run) with its time error. Standard deviations are population ones (divisor n). A constant
// simulated series has r = 0 (it shares no variation with the observations). A metric that
// its definition leaves undefined (constant observations, a zero observed mean, fewer than two
// pairs) is empty, never NaN.
// The totals compare the runoff volume [m^3] and the soil loss [kg] of the whole run with the
// measured totals (or, where no total is given, with the integral of the observed series over
// its times by the trapezoidal rule), and the time to runoff: the first time at which the water
// series reaches 1 % of its observed peak.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sim/run_records.h"
#include "studies/observed.h"

namespace orvante {

// One element's simulated hydrograph as the comparison reads it.
struct TSimulatedSeries {
  std::vector<TStepRow> Rows;     // time [min], discharge [m^3/s], runoff [mm/h], C [m^3/m^3],
                                  // sediment discharge [kg/min], at a constant step
  double StepSeconds = 0.0;       // [s] the computational time step: the rows' spacing
  double ContributingArea = 0.0;  // [m^2] area draining through the element's outlet
  double SpecificGravity = 2.65;  // [Mg/m^3] particle density for the mass concentration
};

// The simulated series of a run's element result; stepSeconds is the catchment time step in
// seconds and specificGravity the element's particle density (0 or less means 2.65).
TSimulatedSeries SimulatedFromResult(const TElementResult& element, double stepSeconds,
                                     double specificGravity);

// The value of quantity in a simulated row, in the quantity's working unit.
double SimulatedValue(const TSimulatedSeries& simulated, const TStepRow& row, TQuantity quantity);

// The simulated value at time [min] by linear interpolation between rows; empty outside the
// rows' time span.
std::optional<double> InterpolateSimulated(const TSimulatedSeries& simulated, TQuantity quantity,
                                           double time);

// The fit statistics of observed and simulated values paired by index.
struct TFitStatistics {
  std::size_t Count = 0;
  std::optional<double> NSE, KGE, R, Alpha, Beta, PBIAS, RMSE;
};
TFitStatistics FitStatistics(const std::vector<double>& observed,
                             const std::vector<double>& simulated);

// The fit of one observed series.
struct TSeriesFit {
  TQuantity Quantity = TQuantity::Discharge;
  std::vector<double> Time;       // [min] the compared observation times
  std::vector<double> Observed;   // observed values at those times
  std::vector<double> Simulated;  // simulated values interpolated to those times
  TFitStatistics Statistics;
  std::optional<double> ObservedPeak, ObservedPeakTime;              // unit of the series, [min]
  std::optional<double> SimulatedPeak, SimulatedPeakTime;            // over every row of the run
  std::optional<double> PeakError, PeakErrorPercent, PeakTimeError;  // simulated - observed
};

// A measured total against its simulated value.
struct TTotalFit {
  std::optional<double> Observed, Simulated;  // [m^3] or [kg]
  std::optional<double> Error, ErrorPercent;  // simulated - observed, and relative to it [%]
};

struct TComparison {
  std::vector<TSeriesFit> Series;  // one per observed column, in the file's order
  TTotalFit RunoffVolume;          // [m^3]
  TTotalFit SoilLoss;              // [kg]
  std::optional<double> ObservedTimeToRunoff, SimulatedTimeToRunoff, TimeToRunoffError;  // [min]

  // The fit of the quantity, or null.
  const TSeriesFit* Find(TQuantity quantity) const;
};

// Compares every observed series and total with the simulated hydrograph.
TComparison Compare(const TObservedSeries& observed, const TSimulatedSeries& simulated);

}  // namespace orvante
