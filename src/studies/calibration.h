// Automatic calibration: the element parameters named by their column titles are searched
// within bounds so that the simulated hydrograph of one element fits observed series.
//
// The search runs in two stages over the parameters scaled to [0, 1] (logarithmically when the
// bounds are positive and span a factor of 10 or more, so that a conductivity from 1 to 100 mm/h
// is searched as evenly in 1..10 as in 10..100):
//   1. global: a Halton low-discrepancy design of the box, whose runs are independent and go on
//      every thread at once;
//   2. local: NLopt's BOBYQA (Powell 2009: bound-constrained trust-region quadratic models, few
//      evaluations per parameter) from the two best distinct design points (the first from the
//      start values instead, when given), the two searches side by side on two threads;
//   3. when the local searches converged before the budget was spent: further points of the
//      Halton design, so that a calibration makes exactly MaxRuns runs.
// Every model run counts against MaxRuns (BOBYQA's own first point too, when it is not the
// design point it starts from); the best run of the record is chosen, so the result is never
// worse than the best design point.
// A run that ends in an ANOMALY (or whose fit is undefined) gets the failed-run loss, worse
// than any normal run, and the search goes on. Runs are recorded and the best is chosen in a
// fixed order, so the result never depends on the number of threads. The best values are
// rounded to 6 significant digits, as the calibrated catchment file writes them, and run once
// more: the reported fit is the fit of the written values.
//
// A stop request (TCalibrationSettings::StopRequested, set by a signal) ends the runs under way
// at their next step; they are not recorded and count neither as runs nor as failed runs, no
// new run starts and the local searches end. The result is then the best of the runs that
// completed, with the fit of that run itself: its values are already rounded as the file
// writes them, so the final run would repeat it and is not made.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/catchment.h"
#include "data/element_columns.h"
#include "data/event.h"
#include "sim/model_options.h"
#include "studies/metrics.h"
#include "studies/observed.h"

namespace orvante {

// What the calibration minimises, per fitted series: 1 - KGE, 1 - NSE, or the relative error
// of the total (runoff volume for water, soil loss for sediment) as a fraction.
enum class TObjectiveKind { Kge, Nse, Volume };

struct TObjective {
  TObjectiveKind Kind = TObjectiveKind::Kge;
  double WaterWeight = 1.0;     // weight of the water term
  double SedimentWeight = 0.0;  // weight of the sediment term
};

// "kge", "nse" or "volume"; raises EOrvanteError for another name.
TObjectiveKind ParseObjectiveKind(std::string_view name);
const char* ObjectiveName(TObjectiveKind kind);
// Sets the weights from "water=W,sediment=S" (either may be left out; weights >= 0, one > 0).
void ParseObjectiveWeights(std::string_view text, TObjective& objective);

// A calibration whose share of runs ending in an ANOMALY is above this share warns that its
// box holds many values the model cannot run.
inline constexpr double AnomalyWarningShare = 0.2;

// A loss term above this value counts as this value; a failed run counts as twice it per unit
// weight, so that it is worse than every run that ended normally.
inline constexpr double MaxTermLoss = 10.0;

// The weighted loss of a comparison; empty when a weighted term is undefined.
std::optional<double> ObjectiveLoss(const TComparison& comparison, const TObservedSeries& observed,
                                    const TObjective& objective);
// The loss given to a run that ended in an ANOMALY or whose fit is undefined.
double FailedRunLoss(const TObjective& objective);
// Raises EOrvanteError when the observed file lacks what a weighted term needs.
void CheckObjective(const TObservedSeries& observed, const TObjective& objective);

// One parameter searched between Low and High: the value itself, or (Multiplier) a factor of
// each element's own value.
struct TCalibrationParameter {
  const TElementColumn* Column = nullptr;
  bool Multiplier = false;
  double Low = 0.0;
  double High = 0.0;
};

// "NAME:LOW:HIGH" or "NAME*:LOW:HIGH"; raises EOrvanteError naming the text for an unknown
// name, a bound that is not a number, or LOW not below HIGH.
TCalibrationParameter ParseCalibrationParameter(std::string_view text);
// True when the search scales the parameter logarithmically: bounds above 0 that span a
// factor of 10 or more.
bool SearchedOnLogScale(const TCalibrationParameter& parameter);

// "SatConductivity" or "SatConductivity*" for messages and reports.
std::string ParameterLabel(const TCalibrationParameter& parameter);

struct TCalibrationSettings {
  std::vector<TCalibrationParameter> Parameters;
  std::vector<std::int32_t> Elements;  // elements the parameters apply to; empty: every plane
  std::int32_t ObservedElement = 0;    // element whose outlet was measured; 0: the last one
  TObjective Objective;
  int MaxRuns = 60;     // model runs of the search (the final run of the best values comes on top)
  int Threads = 1;      // threads of the independent runs of a stage
  TModelOptions Model;  // the options of every run (InputCheck is the caller's)
  // Per parameter: the first value of the first local search (a factor for a multiplier);
  // empty (or an empty entry): the value of the best design point.
  std::vector<std::optional<double>> Start;
  // Set by the caller (a signal) to stop the search; null: the search always runs to its end.
  const std::atomic<bool>* StopRequested = nullptr;
};

// Sets the start value of a parameter of settings from "NAME=VALUE" (NAME as ParameterLabel
// writes it, the * of a multiplier optional); raises EOrvanteError for a name that is not
// calibrated, a value that is not a number or lies outside the parameter's bounds.
void ParseStartValue(std::string_view text, TCalibrationSettings& settings);

// How a run ended.
enum class TRunOutcome {
  Normal,     // ended NORMALLY and its fit is defined
  Anomaly,    // ended in an ANOMALY (or could not start)
  Undefined,  // ended NORMALLY, but a weighted term of its fit is undefined
};
const char* OutcomeName(TRunOutcome outcome);  // "normal", "anomaly", "undefined fit"

// The names of the metrics recorded for every run against observed, in TCalibrationRun::Metrics
// order: per observed series QUANTITY_nse, _kge, _r, _alpha, _beta, _pbias_percent,
// _peak_error_percent, _peak_time_error_min (QUANTITY the quantity's name, blanks as _), then
// runoff_volume_error_percent, soil_loss_error_percent and time_to_runoff_error_min.
std::vector<std::string> RunMetricNames(const TObservedSeries& observed);
// The values of those metrics in a comparison (empty where undefined).
std::vector<std::optional<double>> RunMetricValues(const TComparison& comparison,
                                                   const TObservedSeries& observed);

// One model run of the search.
struct TCalibrationRun {
  std::string Stage;           // "global", "local 1", "local 2" or "final"
  std::vector<double> Values;  // parameter values (factors for multipliers)
  bool Normal = false;         // the run ended NORMALLY and its fit is defined
  TRunOutcome Outcome = TRunOutcome::Anomaly;
  double Loss = 0.0;                           // the objective (FailedRunLoss when not Normal)
  std::vector<std::optional<double>> Metrics;  // RunMetricNames order; all empty after an anomaly
  std::string FirstError;                      // the first error line of an anomaly
};

// The runs of a record by outcome, and the distinct first error lines of its anomalies with
// the number of runs each ended, in record order.
struct TCalibrationRunCounts {
  int Normal = 0, Anomalies = 0, Undefined = 0;
  std::vector<std::pair<std::string, int>> FirstErrors;
  int Total() const { return Normal + Anomalies + Undefined; }
  // The share of runs that ended in an ANOMALY is above AnomalyWarningShare.
  bool AnomalyWarning() const;
};
TCalibrationRunCounts CountRuns(const std::vector<TCalibrationRun>& runs);

// After a stop (Stopped), Runs holds the completed runs of the search and Final is the best of
// them that ended normally (its own record, no run of its own); when none ended normally,
// Final is not Normal, Values is empty and Catchment null.
struct TCalibrationResult {
  std::vector<double> Values;             // best values, rounded to 6 significant digits
  std::unique_ptr<TCatchment> Catchment;  // the loaded catchment with the best values applied
  TCalibrationRun Final;                  // the run of the best values
  TComparison Comparison;                 // its fit (empty series after an anomaly)
  TSimulatedSeries Simulated;             // its hydrograph at the observed element
  std::vector<std::string> ErrorLines;    // its log from the last error on, after an anomaly
  std::vector<TCalibrationRun> Runs;      // every run: global, local 1, local 2, global, final
  std::vector<std::string> MetricNames;   // names of every run's Metrics
  bool Stopped = false;                   // a stop request ended the calibration early
  double Seconds = 0.0;                   // wall-clock time of the calibration
};

// GLUE-style behavioural runs: the normal runs of the search (the final run, a repeat, left
// out) whose objective lies within BehaviouralMargin of the best one. The spread of their
// values is each parameter's behavioural range: the values that fit about as well as the
// calibrated one, given the design and the search's runs (not a probability interval).
inline constexpr double BehaviouralMargin = 0.05;

struct TBehaviouralRanges {
  double Threshold = 0.0;                         // best objective + BehaviouralMargin
  int Runs = 0;                                   // behavioural runs
  std::vector<std::pair<double, double>> Ranges;  // per parameter: lowest and highest value
};
// Empty when no run of the search ended normally.
std::optional<TBehaviouralRanges> BehaviouralRanges(const std::vector<TCalibrationRun>& runs);

// Called after every run of the search (from one thread at a time): the run, the number of
// runs done and the best loss of a normal run so far (empty while no run ended normally).
using TCalibrationProgress =
    std::function<void(const TCalibrationRun& run, int done, std::optional<double> bestLoss)>;

// Calibrates the catchment's parameters against observed, or as far as a stop request lets it
// (see TCalibrationResult); the catchment and event stay as loaded. Raises EOrvanteError for
// settings that cannot work (no parameter, an element that is not in the catchment, an objective
// the observed file cannot serve).
TCalibrationResult Calibrate(const TCatchment& catchment, const TEvent& event,
                             const TObservedSeries& observed, const TCalibrationSettings& settings,
                             const TCalibrationProgress& progress = {});

// The catchment with the values of the parameters applied to the elements (empty: every
// plane), each changed value rounded as the calibrated file writes it; the catchment stays as
// it was. Raises EOrvanteError for an element that is not in the catchment.
std::unique_ptr<TCatchment> WithCalibratedValues(
    const TCatchment& catchment, const std::vector<TCalibrationParameter>& parameters,
    const std::vector<std::int32_t>& elements, const std::vector<double>& values);

// One run of calibrated values on another event (split-sample validation).
struct TValidation {
  TCalibrationRun Run;                   // stage "validation": outcome, objective, metrics
  std::vector<std::string> MetricNames;  // names of Run.Metrics
  TComparison Comparison;                // its fit (empty after an anomaly)
  TSimulatedSeries Simulated;            // its hydrograph at the observed element
  std::vector<std::string> ErrorLines;   // its log from the last error on, after an anomaly
  bool Stopped = false;                  // a stop request ended the run: no outcome
};

// Runs the catchment with values (as Calibrate found them for settings.Parameters, applied to
// settings.Elements) on event and fits it to observed at settings.ObservedElement with the
// calibration's objective and model options. Raises EOrvanteError as Calibrate does for
// settings the catchment or the observed file cannot serve.
TValidation Validate(const TCatchment& catchment, const TEvent& event,
                     const TObservedSeries& observed, const TCalibrationSettings& settings,
                     const std::vector<double>& values);

// The catchment file text with the values of the given columns of every element replaced by
// the catchment's values (6 significant digits; integers plain), found token by token as the
// catchment reader reads them; every other byte stays as it was.
std::string ReplaceCatchmentValues(std::string_view text, const TCatchment& catchment,
                                   const std::vector<const TElementColumn*>& columns);

// The value rounded to the 6 significant digits that the calibrated file writes.
double RoundForFile(double value);

}  // namespace orvante
