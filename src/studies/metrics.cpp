// Goodness-of-fit statistics and the comparison of observed and simulated series.
#include "studies/metrics.h"

#include <algorithm>
#include <cmath>

#include "base/units.h"

namespace orvante {

namespace {

// Compares observed columns and totals with a simulated run. Compare first fits each column, which
// pairs present observations with interpolated model values and finds both peaks, then compares
// the totals, and last derives the start of runoff from the observed peak found in the fits.
// SimulatedValue converts a row to the unit of the observed quantity, so interpolation, peaks and
// threshold work on the same scale. Results that cannot be computed stay empty optionals instead
// of 0. Series times are in minutes, while the integrals run in seconds.
constexpr double RunoffThresholdShare = 0.01;  // runoff starts at 1 % of the observed peak

// The observed value in m^3/s of a water column's value (runoff rate needs the area).
std::optional<double> ObservedDischarge(TQuantity quantity, double value, double area) {
  if (quantity == TQuantity::Discharge) return value;
  // A runoff rate is a depth per time, so without a contributing area there is no discharge to
  // state.
  if (area <= 0.0) return std::nullopt;
  // For example, 36 mm/h over 100 m^2 is 0.001 m^3/s.
  return value * area / units::MillimetresPerHourPerMetrePerSecond;
}

// Integral over time [s] of the present values of column (times in minutes), each value
// turned into a rate per second by toRate; trapezoidal rule between present neighbours.
template <class ToRate>
std::optional<double> IntegrateObserved(const TObservedSeries& observed,
                                        const TObservedColumn& column, ToRate toRate) {
  // Stays empty until two present values have been met; a single observation spans no time and
  // gives no total.
  std::optional<double> total;
  std::optional<double> lastTime, lastRate;
  for (std::size_t i = 0; i < observed.Time.size(); ++i) {
    // A missing value adds no point, so the next trapezoid bridges the gap in a straight line.
    if (!column.Values[i]) continue;
    const std::optional<double> rate = toRate(*column.Values[i]);
    // One value that cannot be converted makes the whole integral undefined, as a partial sum
    // would pass for the full total.
    if (!rate) return std::nullopt;
    if (lastTime) {
      // Rates of 0 and 0.002 m^3/s at minutes 10 and 15 add 60 * 5 * 0.001 = 0.3 m^3.
      total = total.value_or(0.0) +
              units::SecondsPerMinute * (observed.Time[i] - *lastTime) * (*rate + *lastRate) / 2.0;
    }
    lastTime = observed.Time[i];
    lastRate = rate;
  }
  return total;
}

TTotalFit FitTotal(std::optional<double> observed, double simulated) {
  TTotalFit fit;
  fit.Observed = observed;
  fit.Simulated = simulated;
  if (!observed) return fit;
  fit.Error = simulated - *observed;
  // A percentage needs a positive reference. Observed 40 and simulated 50 give an error of 10 and
  // 25 %.
  if (*observed > 0.0) fit.ErrorPercent = 100.0 * *fit.Error / *observed;
  return fit;
}

TSeriesFit FitSeries(const TObservedSeries& observed, const TObservedColumn& column,
                     const TSimulatedSeries& simulated) {
  TSeriesFit fit;
  fit.Quantity = column.Quantity;
  for (std::size_t i = 0; i < observed.Time.size(); ++i) {
    if (!column.Values[i]) continue;
    const double value = *column.Values[i];
    // Done before the interpolation, so an observation outside the simulated period still counts
    // for the peak though it forms no pair. Of equal peaks the earliest is kept.
    if (!fit.ObservedPeak || value > *fit.ObservedPeak) {
      fit.ObservedPeak = value;
      fit.ObservedPeakTime = observed.Time[i];
    }
    const std::optional<double> model =
        InterpolateSimulated(simulated, column.Quantity, observed.Time[i]);
    if (!model) continue;
    fit.Time.push_back(observed.Time[i]);
    fit.Observed.push_back(value);
    fit.Simulated.push_back(*model);
  }
  fit.Statistics = FitStatistics(fit.Observed, fit.Simulated);
  // The simulated peak is sought in all rows, not just at observed times, so a peak between two
  // observations is found.
  for (const TStepRow& row : simulated.Rows) {
    const double value = SimulatedValue(simulated, row, column.Quantity);
    if (!fit.SimulatedPeak || value > *fit.SimulatedPeak) {
      fit.SimulatedPeak = value;
      fit.SimulatedPeakTime = row.Time;
    }
  }
  // Each peak time is set together with its peak, so testing the peaks covers the times too.
  if (fit.ObservedPeak && fit.SimulatedPeak) {
    fit.PeakError = *fit.SimulatedPeak - *fit.ObservedPeak;
    fit.PeakTimeError = *fit.SimulatedPeakTime - *fit.ObservedPeakTime;
    if (*fit.ObservedPeak > 0.0) fit.PeakErrorPercent = 100.0 * *fit.PeakError / *fit.ObservedPeak;
  }
  return fit;
}

}  // namespace

TSimulatedSeries SimulatedFromResult(const TElementResult& element, double stepSeconds,
                                     double specificGravity) {
  TSimulatedSeries simulated;
  simulated.Rows = element.Rows;
  simulated.StepSeconds = stepSeconds;
  simulated.ContributingArea = element.ContributingArea;
  // A density of 0 would turn every simulated mass concentration into 0, so quartz stands in when
  // none is given.
  simulated.SpecificGravity =
      specificGravity > 0.0 ? specificGravity : units::QuartzSpecificGravity;
  return simulated;
}

double SimulatedValue(const TSimulatedSeries& simulated, const TStepRow& row, TQuantity quantity) {
  switch (quantity) {
    case TQuantity::Discharge:
      return row.Discharge;
    case TQuantity::RunoffRate:
      return row.Runoff;
    case TQuantity::MassConcentration:
      // With water at 1000 kg/m^3, a volume concentration of 0.01 at density 2.65 is 26.5 kg/m^3.
      return row.Concentration * units::WaterDensity * simulated.SpecificGravity;  // kg/m^3
    case TQuantity::VolumeConcentration:
      return row.Concentration;
    case TQuantity::SedimentDischarge:
      // From kg/min to kg/s, the scale on which observed sediment discharge is integrated.
      return row.SedimentDischarge / units::SecondsPerMinute;
  }
  return 0.0;
}

std::optional<double> InterpolateSimulated(const TSimulatedSeries& simulated, TQuantity quantity,
                                           double time) {
  const std::vector<TStepRow>& rows = simulated.Rows;
  // There is no extrapolation: times outside the rows give no value. The rows must be in ascending
  // time for the search below.
  if (rows.empty() || time < rows.front().Time || time > rows.back().Time) return std::nullopt;
  // Finds the first row strictly later than time. As time is not before the first row, a row
  // always precedes it, and the two differ in time, so the division below is by a positive number.
  const auto after = std::upper_bound(rows.begin(), rows.end(), time,
                                      [](double t, const TStepRow& row) { return t < row.Time; });
  // Only a time equal to that of the last row gets here.
  if (after == rows.end()) return SimulatedValue(simulated, rows.back(), quantity);
  const TStepRow& upper = *after;
  const TStepRow& lower = *(after - 1);
  // Time 7 between rows at 5 and 10 gives w = 0.4, so the result lies 40 % of the way from a to b.
  const double w = (time - lower.Time) / (upper.Time - lower.Time);
  const double a = SimulatedValue(simulated, lower, quantity);
  const double b = SimulatedValue(simulated, upper, quantity);
  return a + w * (b - a);
}

TFitStatistics FitStatistics(const std::vector<double>& observed,
                             const std::vector<double>& simulated) {
  TFitStatistics statistics;
  const std::size_t n = std::min(observed.size(), simulated.size());
  statistics.Count = n;
  if (n == 0) return statistics;
  double sumO = 0.0, sumS = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumO += observed[i];
    sumS += simulated[i];
  }
  const double meanO = sumO / n, meanS = sumS / n;
  // These are plain sums, not divided by n; the factor cancels in the ratios below. Only the RMSE
  // needs the division.
  double squaredError = 0.0, varianceO = 0.0, varianceS = 0.0, covariance = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dO = observed[i] - meanO, dS = simulated[i] - meanS;
    squaredError += (simulated[i] - observed[i]) * (simulated[i] - observed[i]);
    varianceO += dO * dO;
    varianceS += dS * dS;
    covariance += dO * dS;
  }
  statistics.RMSE = std::sqrt(squaredError / n);
  // Positive when the simulation is too high: sums of 10 observed and 12 simulated give +20.
  if (sumO > 0.0) statistics.PBIAS = 100.0 * (sumS - sumO) / sumO;
  if (meanO > 0.0) statistics.Beta = meanS / meanO;
  // Constant observations, or a single pair, have no spread to compare with, so NSE, Alpha, R and
  // with them KGE stay empty.
  if (varianceO > 0.0) {
    statistics.NSE = 1.0 - squaredError / varianceO;
    statistics.Alpha = std::sqrt(varianceS / varianceO);
    // A flat simulation has no defined correlation; 0 is used so that KGE still exists. With equal
    // means it is then 1 - sqrt(1 + 1 + 0), about -0.41.
    statistics.R = varianceS > 0.0 ? covariance / std::sqrt(varianceO * varianceS) : 0.0;
  }
  if (statistics.R && statistics.Alpha && statistics.Beta) {
    const double r = *statistics.R, alpha = *statistics.Alpha, beta = *statistics.Beta;
    statistics.KGE = 1.0 - std::sqrt((r - 1.0) * (r - 1.0) + (alpha - 1.0) * (alpha - 1.0) +
                                     (beta - 1.0) * (beta - 1.0));
  }
  return statistics;
}

const TSeriesFit* TComparison::Find(TQuantity quantity) const {
  for (const TSeriesFit& fit : Series) {
    // The pointer refers into Series and becomes invalid when that vector changes; of several fits
    // of one quantity the first is returned.
    if (fit.Quantity == quantity) return &fit;
  }
  return nullptr;
}

TComparison Compare(const TObservedSeries& observed, const TSimulatedSeries& simulated) {
  TComparison comparison;
  for (const TObservedColumn& column : observed.Columns) {
    comparison.Series.push_back(FitSeries(observed, column, simulated));
  }

  double volume = 0.0, soilLoss = 0.0;  // [m^3], [kg] over every row of the run
  for (const TStepRow& row : simulated.Rows) {
    // Each row's rate is held for one full step, unlike the trapezoids used for the observations.
    volume += simulated.StepSeconds * row.Discharge;
    soilLoss += simulated.StepSeconds * row.SedimentDischarge / units::SecondsPerMinute;
  }
  std::optional<double> observedVolume = observed.TotalRunoffVolume;
  const TObservedColumn* water = observed.Water();
  // A total given with the observations takes precedence; integrating the water column is only the
  // fallback.
  if (!observedVolume && water) {
    observedVolume = IntegrateObserved(observed, *water, [&](double value) {
      return ObservedDischarge(water->Quantity, value, simulated.ContributingArea);
    });
  }
  comparison.RunoffVolume = FitTotal(observedVolume, volume);
  std::optional<double> observedLoss = observed.SoilLoss;
  const TObservedColumn* sediment = observed.Find(TQuantity::SedimentDischarge);
  if (!observedLoss && sediment) {
    // The values need no conversion, but IntegrateObserved expects an optional from its function.
    observedLoss = IntegrateObserved(observed, *sediment,
                                     [](double value) { return std::optional<double>(value); });
  }
  comparison.SoilLoss = FitTotal(observedLoss, soilLoss);

  const TSeriesFit* waterFit = water ? comparison.Find(water->Quantity) : nullptr;
  if (waterFit && waterFit->ObservedPeak && *waterFit->ObservedPeak > 0.0) {
    // Both series are held against the same threshold from the observed peak, so a simulated peak
    // of another height does not shift the criterion. A peak of 0.02 gives 0.0002.
    const double threshold = RunoffThresholdShare * *waterFit->ObservedPeak;
    for (std::size_t i = 0; i < observed.Time.size(); ++i) {
      // The start is the first measured time at or above the threshold, with no interpolation
      // between observations.
      if (water->Values[i] && *water->Values[i] >= threshold) {
        comparison.ObservedTimeToRunoff = observed.Time[i];
        break;
      }
    }
    for (const TStepRow& row : simulated.Rows) {
      if (SimulatedValue(simulated, row, water->Quantity) >= threshold) {
        comparison.SimulatedTimeToRunoff = row.Time;
        break;
      }
    }
    // The simulation may never reach the threshold, and then there is no error to report. A
    // positive error means that simulated runoff starts late.
    if (comparison.ObservedTimeToRunoff && comparison.SimulatedTimeToRunoff) {
      comparison.TimeToRunoffError =
          *comparison.SimulatedTimeToRunoff - *comparison.ObservedTimeToRunoff;
    }
  }
  return comparison;
}

}  // namespace orvante
