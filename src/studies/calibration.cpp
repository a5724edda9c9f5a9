// Calibration of element parameters against observed series: objective, parameter texts, the
// two-stage search (Halton design on every thread, then BOBYQA from the two best design
// points), and the text-level replacement of calibrated values in the catchment file.
#include "studies/calibration.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <nlopt.hpp>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/number_format.h"
#include "data/text_tokens.h"
#include "sim/model_run.h"
#include "sim/unit_conversion.h"
#include "studies/parallel.h"
#include "studies/parameters.h"

namespace orvante {

namespace {

constexpr int FileDigits = 6;             // significant digits of a calibrated value
constexpr double LogScaleRatio = 10.0;    // bounds HIGH/LOW from which the search is logarithmic
constexpr double DesignShare = 0.4;       // share of the runs that go to the global design
constexpr int LocalSearches = 2;          // local searches, fixed so results ignore threads
constexpr double DistinctStart = 0.25;    // scaled distance of the second local start
constexpr double InitialStep = 0.1;       // scaled initial step of the local search
constexpr double ScaledTolerance = 1e-3;  // scaled step below which a local search stops

std::string_view Trimmed(std::string_view text) {
  return TrimBlanks(text);
}

double ParseBound(std::string_view token, std::string_view text) {
  const TParsedReal parsed = ParseRealToken(Trimmed(token));
  if (parsed.Status != TNumberStatus::Ok) {
    throw EOrvanteError("Parameter \"" + std::string(text) + "\": bound " + Quoted(Trimmed(token)) +
                        " is not a number");
  }
  return parsed.Value;
}

// The first error line of an anomaly's error lines (the log from its last error on), blanks
// trimmed; "ANOMALY" when the log gave none.
std::string FirstErrorLine(const std::vector<std::string>& errorLines) {
  for (const std::string& line : errorLines) {
    const std::string_view trimmed = Trimmed(line);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return "ANOMALY";
}

// Halton point `index` (from 1) of the unit cube of `dimensions` dimensions: the radical
// inverses of the index in the first primes.
std::vector<double> HaltonPoint(std::size_t index, std::size_t dimensions) {
  static constexpr std::array<int, 16> primes = {2,  3,  5,  7,  11, 13, 17, 19,
                                                 23, 29, 31, 37, 41, 43, 47, 53};
  std::vector<double> point(dimensions);
  for (std::size_t d = 0; d < dimensions; ++d) {
    const int base = primes[d % primes.size()];
    double fraction = 1.0, value = 0.0;
    for (std::size_t i = index; i > 0; i /= base) {
      fraction /= base;
      value += fraction * static_cast<double>(i % base);
    }
    point[d] = value;
  }
  return point;
}

// The parameter value of the scaled coordinate x in [0, 1], rounded as the file writes it.
double ToValue(const TCalibrationParameter& parameter, double x) {
  x = std::clamp(x, 0.0, 1.0);
  const double value = SearchedOnLogScale(parameter)
                           ? parameter.Low * std::pow(parameter.High / parameter.Low, x)
                           : parameter.Low + x * (parameter.High - parameter.Low);
  return RoundForFile(value);
}

// Indices of the elements the parameters apply to: the listed ones, or every plane.
std::vector<int> TargetElements(const TCatchment& catchment,
                                const std::vector<std::int32_t>& elements) {
  std::vector<int> targets;
  if (elements.empty()) {
    for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
      if (catchment.Arr_elements[i].ElementKind == TElementKind::Plane) targets.push_back(i);
    }
    return targets;
  }
  for (const std::int32_t number : elements) {
    const int index = FindElementIndex(catchment, number);
    if (index < 0) {
      throw EOrvanteError("Element " + FormatInteger(number) +
                          " named for the calibration is not in the catchment");
    }
    targets.push_back(index);
  }
  return targets;
}

// What one model run gives the calibration.
struct TEvaluation {
  TCalibrationRun Run;
  TComparison Comparison;
  TSimulatedSeries Simulated;
  std::vector<std::string> ErrorLines;
  bool Stopped = false;  // a stop request ended the run: it gives no value
};

// A run's place in the record: stage (0 the design, k local search k) and index in the stage.
// Comparing places compares record order, so the best run of the record is the same whichever
// thread finished first.
using TRecordPlace = std::pair<int, std::size_t>;

// The search's state shared by its threads: inputs, settings and the progress report.
class TSearch {
 public:
  TSearch(const TCatchment& catchment, const TEvent& event, const TObservedSeries& observed,
          const TCalibrationSettings& settings, const TCalibrationProgress& progress)
      : catchment_(catchment),
        event_(event),
        observed_(observed),
        settings_(settings),
        progress_(progress),
        targets_(TargetElements(catchment, settings.Elements)) {
    metricCount_ = RunMetricNames(observed).size();
    observedIndex_ = settings.ObservedElement == 0
                         ? catchment.TCatchmentRec.ElementCount - 1
                         : FindElementIndex(catchment, settings.ObservedElement);
    if (observedIndex_ < 0) {
      throw EOrvanteError("Observed element " + FormatInteger(settings.ObservedElement) +
                          " is not in the catchment");
    }
  }

  // Runs the model with the values of the scaled point x (stage names the record).
  TEvaluation Evaluate(const std::vector<double>& x, const std::string& stage) const {
    TEvaluation evaluation;
    evaluation.Run.Stage = stage;
    for (std::size_t p = 0; p < x.size(); ++p) {
      evaluation.Run.Values.push_back(ToValue(settings_.Parameters[p], x[p]));
    }
    return RunValues(std::move(evaluation));
  }

  // Runs the model with the values already in evaluation.Run; a run ended by a stop request
  // comes back Stopped, without a loss.
  TEvaluation RunValues(TEvaluation evaluation) const {
    const auto copy = WithCalibratedValues(catchment_, settings_.Parameters, settings_.Elements,
                                           evaluation.Run.Values);
    TRunOptions options;
    options.StopRequested = settings_.StopRequested;
    options.Model = settings_.Model;
    const TRunResult result = RunModel(*copy, event_, options);
    if (result.Stopped) {
      stopped_.store(true);
      evaluation.Stopped = true;
      return evaluation;
    }
    evaluation.Run.Loss = FailedRunLoss(settings_.Objective);
    evaluation.Run.Outcome = result.Normal ? TRunOutcome::Undefined : TRunOutcome::Anomaly;
    evaluation.Run.Metrics.assign(metricCount_, std::nullopt);
    evaluation.ErrorLines = result.ErrorLines;
    if (!result.StartError.empty()) evaluation.ErrorLines.push_back(result.StartError);
    if (!result.Normal) evaluation.Run.FirstError = FirstErrorLine(evaluation.ErrorLines);
    const TElement& element = copy->Arr_elements[observedIndex_];
    for (const TElementResult& computed : result.Elements) {
      if (!result.Normal || computed.ElementNo != element.ElementNo) continue;
      const double step =
          copy->TCatchmentRec.TimeStep * TimeUnitFactor(copy->TCatchmentRec.TimeUnits);  // [s]
      evaluation.Simulated = SimulatedFromResult(computed, step, element.SpecificGravity);
      evaluation.Comparison = Compare(observed_, evaluation.Simulated);
      evaluation.Run.Metrics = RunMetricValues(evaluation.Comparison, observed_);
      const std::optional<double> loss =
          ObjectiveLoss(evaluation.Comparison, observed_, settings_.Objective);
      if (loss) {
        evaluation.Run.Normal = true;
        evaluation.Run.Outcome = TRunOutcome::Normal;
        evaluation.Run.Loss = *loss;
      }
    }
    return evaluation;
  }

  // True when a stop was requested: no new run may start. Remembers that the search stopped.
  bool StopRequested() const {
    if (settings_.StopRequested == nullptr || !settings_.StopRequested->load()) return false;
    stopped_.store(true);
    return true;
  }

  // True when a stop request kept a run from starting or ended one.
  bool Stopped() const { return stopped_.load(); }

  // Reports a completed run of the search, recorded at place, and keeps it when it is the
  // best normal run so far (lowest loss, then earliest place).
  void Report(TEvaluation evaluation, TRecordPlace place) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (evaluation.Run.Normal) {
      bestLoss_ = std::min(bestLoss_.value_or(evaluation.Run.Loss), evaluation.Run.Loss);
    }
    if (progress_) progress_(evaluation.Run, done_, bestLoss_);
    if (evaluation.Run.Normal &&
        (!bestPlace_ || std::make_pair(evaluation.Run.Loss, place) <
                            std::make_pair(bestNormal_.Run.Loss, *bestPlace_))) {
      bestNormal_ = std::move(evaluation);
      bestPlace_ = place;
    }
  }

  // The best normal run reported (lowest loss, then earliest place), if any; call when no
  // thread reports any more.
  std::optional<TEvaluation> TakeBestNormal() {
    if (!bestPlace_) return std::nullopt;
    return std::move(bestNormal_);
  }

  const TCalibrationSettings& Settings() const { return settings_; }

 private:
  const TCatchment& catchment_;
  const TEvent& event_;
  const TObservedSeries& observed_;
  const TCalibrationSettings& settings_;
  const TCalibrationProgress& progress_;
  std::vector<int> targets_;
  std::size_t metricCount_ = 0;
  int observedIndex_ = 0;
  mutable std::atomic<bool> stopped_{false};
  std::mutex mutex_;  // guards the members below
  int done_ = 0;
  std::optional<double> bestLoss_;  // of the normal runs
  TEvaluation bestNormal_;
  std::optional<TRecordPlace> bestPlace_;
};

// One local search: BOBYQA from start with at most budget runs, each recorded in runs. A stop
// request ends it (nlopt::forced_stop) without recording the run it ended; so does the spent
// budget, after its last run.
class TLocalSearch {
 public:
  // number: 1 for the first local search; it names the stage and places its runs in the record.
  TLocalSearch(TSearch& search, int number)
      : search_(search), stage_("local " + FormatInteger(number)), number_(number) {}

  // start is a scaled point; startLoss its loss when a design run knows it already (the point
  // then costs no run), else empty.
  void Run(std::vector<double> start, std::optional<double> startLoss, int budget) {
    start_ = start;
    startLoss_ = startLoss;
    budget_ = budget;
    const unsigned dimensions = static_cast<unsigned>(start.size());
    nlopt::opt optimiser(nlopt::LN_BOBYQA, dimensions);
    optimiser.set_lower_bounds(std::vector<double>(dimensions, 0.0));
    optimiser.set_upper_bounds(std::vector<double>(dimensions, 1.0));
    optimiser.set_initial_step(InitialStep);
    optimiser.set_xtol_abs(ScaledTolerance);
    // The spent budget is enforced in Objective; this bound only keeps NLopt from asking more.
    optimiser.set_maxeval(budget + (startLoss ? 1 : 0));
    optimiser.set_min_objective(&TLocalSearch::Objective, this);
    double loss = 0.0;
    try {
      optimiser.optimize(start, loss);
    } catch (const nlopt::roundoff_limited&) {
      // The search stopped where round-off limits it; its runs are recorded.
    } catch (const nlopt::forced_stop&) {
      // A stop request or the spent budget (the runs are recorded) or a failure (raised below).
    }
    if (failure_) std::rethrow_exception(failure_);
  }

  std::vector<TCalibrationRun> Runs;

 private:
  static double Objective(unsigned n, const double* x, double* /*gradient*/, void* data) {
    auto& self = *static_cast<TLocalSearch*>(data);
    if (self.startLoss_ && std::equal(x, x + n, self.start_.begin(), self.start_.end())) {
      return *self.startLoss_;
    }
    // A stop is no loss: the search ends without a value for this point.
    if (self.search_.StopRequested()) throw nlopt::forced_stop();
    if (static_cast<int>(self.Runs.size()) >= self.budget_) throw nlopt::forced_stop();
    try {
      TEvaluation evaluation = self.search_.Evaluate(std::vector<double>(x, x + n), self.stage_);
      if (evaluation.Stopped) throw nlopt::forced_stop();
      const double loss = evaluation.Run.Loss;
      self.Runs.push_back(evaluation.Run);
      self.search_.Report(std::move(evaluation), {self.number_, self.Runs.size() - 1});
      return loss;
    } catch (const nlopt::forced_stop&) {
      throw;
    } catch (...) {
      // Not a model anomaly (those are losses) but a fault of the settings: stop and raise it.
      self.failure_ = std::current_exception();
      throw nlopt::forced_stop();
    }
  }

  TSearch& search_;
  std::string stage_;
  int number_ = 0;
  int budget_ = 0;
  std::vector<double> start_;
  std::optional<double> startLoss_;
  std::exception_ptr failure_;
};

// Scaled coordinates of a recorded run's values.
std::vector<double> ToScaled(const TCalibrationSettings& settings,
                             const std::vector<double>& values) {
  std::vector<double> x;
  for (std::size_t p = 0; p < values.size(); ++p) {
    const TCalibrationParameter& parameter = settings.Parameters[p];
    const double scaled =
        SearchedOnLogScale(parameter)
            ? std::log(values[p] / parameter.Low) / std::log(parameter.High / parameter.Low)
            : (values[p] - parameter.Low) / (parameter.High - parameter.Low);
    x.push_back(std::clamp(scaled, 0.0, 1.0));
  }
  return x;
}

// Starts of the local searches among the design runs that ended normally: the best one and
// the best one at least DistinctStart away from it (in the largest scaled coordinate), else
// the second best.
std::vector<std::size_t> LocalStarts(const std::vector<TCalibrationRun>& design,
                                     const TCalibrationSettings& settings) {
  std::vector<std::size_t> order(design.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return design[a].Loss < design[b].Loss; });
  // A failed run is no start.
  order.erase(
      std::remove_if(order.begin(), order.end(), [&](std::size_t i) { return !design[i].Normal; }),
      order.end());
  std::vector<std::size_t> starts;
  if (order.empty()) return starts;
  starts.push_back(order[0]);
  if (order.size() < 2) return starts;
  const std::vector<double> best = ToScaled(settings, design[order[0]].Values);
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::vector<double> x = ToScaled(settings, design[order[k]].Values);
    double distance = 0.0;
    for (std::size_t d = 0; d < x.size(); ++d)
      distance = std::max(distance, std::abs(x[d] - best[d]));
    if (distance >= DistinctStart) {
      starts.push_back(order[k]);
      return starts;
    }
  }
  starts.push_back(order[1]);
  return starts;
}

}  // namespace

TObjectiveKind ParseObjectiveKind(std::string_view name) {
  for (const TObjectiveKind kind :
       {TObjectiveKind::Kge, TObjectiveKind::Nse, TObjectiveKind::Volume}) {
    if (name == ObjectiveName(kind)) return kind;
  }
  throw EOrvanteError("Unknown objective " + Quoted(name) + " (kge, nse or volume)");
}

const char* ObjectiveName(TObjectiveKind kind) {
  switch (kind) {
    case TObjectiveKind::Kge:
      return "kge";
    case TObjectiveKind::Nse:
      return "nse";
    case TObjectiveKind::Volume:
      return "volume";
  }
  return "";
}

void ParseObjectiveWeights(std::string_view text, TObjective& objective) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string_view item = Trimmed(text.substr(start, end - start));
    start = end + 1;
    const std::size_t equals = item.find('=');
    const std::string_view name = Trimmed(item.substr(0, equals));
    const TParsedReal weight = equals == std::string_view::npos
                                   ? TParsedReal{}
                                   : ParseRealToken(Trimmed(item.substr(equals + 1)));
    if ((name != "water" && name != "sediment") || weight.Status != TNumberStatus::Ok ||
        weight.Value < 0.0) {
      throw EOrvanteError("Weight " + Quoted(item) +
                          ": write water=W and/or sediment=S with weights of 0 or more");
    }
    (name == "water" ? objective.WaterWeight : objective.SedimentWeight) = weight.Value;
  }
  if (objective.WaterWeight <= 0.0 && objective.SedimentWeight <= 0.0) {
    throw EOrvanteError("Weights " + Quoted(text) + ": at least one weight must be above 0");
  }
}

std::optional<double> ObjectiveLoss(const TComparison& comparison, const TObservedSeries& observed,
                                    const TObjective& objective) {
  auto term = [&](bool water) -> std::optional<double> {
    std::optional<double> loss;
    if (objective.Kind == TObjectiveKind::Volume) {
      const TTotalFit& total = water ? comparison.RunoffVolume : comparison.SoilLoss;
      if (total.ErrorPercent) loss = std::abs(*total.ErrorPercent) / 100.0;
    } else {
      const TObservedColumn* column = water ? observed.Water() : observed.Sediment();
      const TSeriesFit* fit = column ? comparison.Find(column->Quantity) : nullptr;
      const std::optional<double> efficiency = !fit ? std::nullopt
                                               : objective.Kind == TObjectiveKind::Kge
                                                   ? fit->Statistics.KGE
                                                   : fit->Statistics.NSE;
      if (efficiency) loss = 1.0 - *efficiency;
    }
    if (loss) loss = std::min(*loss, MaxTermLoss);
    return loss;
  };
  double total = 0.0;
  for (const bool water : {true, false}) {
    const double weight = water ? objective.WaterWeight : objective.SedimentWeight;
    if (weight <= 0.0) continue;
    const std::optional<double> loss = term(water);
    if (!loss) return std::nullopt;
    total += weight * *loss;
  }
  return total;
}

double FailedRunLoss(const TObjective& objective) {
  return 2.0 * MaxTermLoss * (objective.WaterWeight + objective.SedimentWeight);
}

void CheckObjective(const TObservedSeries& observed, const TObjective& objective) {
  const bool volume = objective.Kind == TObjectiveKind::Volume;
  const std::string name = ObjectiveName(objective.Kind);
  if (objective.WaterWeight > 0.0 && !observed.Water() && !(volume && observed.TotalRunoffVolume)) {
    throw EOrvanteError(observed.Source + ": the objective " + name + " weights the water, but " +
                        (volume ? "no runoff volume or discharge" : "no discharge or runoff rate") +
                        " is measured (set --weights water=0)");
  }
  if (objective.SedimentWeight > 0.0 &&
      !(volume ? observed.SoilLoss.has_value() || observed.Find(TQuantity::SedimentDischarge)
               : observed.Sediment() != nullptr)) {
    throw EOrvanteError(
        observed.Source + ": the objective " + name + " weights the sediment, but " +
        (volume ? "no soil loss or sediment discharge" : "no sediment discharge or concentration") +
        " is measured (set --weights sediment=0)");
  }
}

TCalibrationParameter ParseCalibrationParameter(std::string_view text) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
    throw EOrvanteError("Parameter \"" + std::string(text) +
                        "\": write NAME:LOW:HIGH (or NAME*:LOW:HIGH for a factor of each "
                        "element's own value)");
  }
  TCalibrationParameter parameter;
  std::string_view name = Trimmed(text.substr(0, first));
  if (!name.empty() && name.back() == '*') {
    parameter.Multiplier = true;
    name = Trimmed(name.substr(0, name.size() - 1));
  }
  parameter.Column = &FindParameterColumn(name);
  parameter.Low = ParseBound(text.substr(first + 1, second - first - 1), text);
  parameter.High = ParseBound(text.substr(second + 1), text);
  if (!(parameter.Low < parameter.High)) {
    throw EOrvanteError("Parameter \"" + std::string(text) + "\": LOW must be below HIGH");
  }
  return parameter;
}

bool SearchedOnLogScale(const TCalibrationParameter& parameter) {
  return parameter.Low > 0.0 && parameter.High >= LogScaleRatio * parameter.Low;
}

std::string ParameterLabel(const TCalibrationParameter& parameter) {
  return std::string(parameter.Column->Field) + (parameter.Multiplier ? "*" : "");
}

void ParseStartValue(std::string_view text, TCalibrationSettings& settings) {
  const std::size_t equals = text.find('=');
  std::string_view name = Trimmed(text.substr(0, equals));
  if (!name.empty() && name.back() == '*') name = Trimmed(name.substr(0, name.size() - 1));
  const TParsedReal value = equals == std::string_view::npos
                                ? TParsedReal{}
                                : ParseRealToken(Trimmed(text.substr(equals + 1)));
  if (value.Status != TNumberStatus::Ok) {
    throw EOrvanteError("Start " + Quoted(text) + ": write NAME=VALUE with a number");
  }
  settings.Start.resize(settings.Parameters.size());
  for (std::size_t p = 0; p < settings.Parameters.size(); ++p) {
    const TCalibrationParameter& parameter = settings.Parameters[p];
    if (name != parameter.Column->Field) continue;
    if (value.Value < parameter.Low || value.Value > parameter.High) {
      throw EOrvanteError("Start " + Quoted(text) + ": the value lies outside the bounds " +
                          FormatGeneral(parameter.Low, FileDigits) + ".." +
                          FormatGeneral(parameter.High, FileDigits) + " of " +
                          ParameterLabel(parameter));
    }
    settings.Start[p] = value.Value;
    return;
  }
  throw EOrvanteError("Start " + Quoted(text) + ": " + Quoted(name) +
                      " is not a calibrated parameter (name it with --param)");
}

const char* OutcomeName(TRunOutcome outcome) {
  switch (outcome) {
    case TRunOutcome::Normal:
      return "normal";
    case TRunOutcome::Anomaly:
      return "anomaly";
    case TRunOutcome::Undefined:
      return "undefined fit";
  }
  return "";
}

namespace {

// The metrics recorded per observed series, by name suffix, and how each is read from a fit.
struct TSeriesMetric {
  const char* Suffix;
  std::optional<double> (*Read)(const TSeriesFit& fit);
};
constexpr std::array<TSeriesMetric, 8> SeriesMetrics = {{
    {"nse", [](const TSeriesFit& fit) { return fit.Statistics.NSE; }},
    {"kge", [](const TSeriesFit& fit) { return fit.Statistics.KGE; }},
    {"r", [](const TSeriesFit& fit) { return fit.Statistics.R; }},
    {"alpha", [](const TSeriesFit& fit) { return fit.Statistics.Alpha; }},
    {"beta", [](const TSeriesFit& fit) { return fit.Statistics.Beta; }},
    {"pbias_percent", [](const TSeriesFit& fit) { return fit.Statistics.PBIAS; }},
    {"peak_error_percent", [](const TSeriesFit& fit) { return fit.PeakErrorPercent; }},
    {"peak_time_error_min", [](const TSeriesFit& fit) { return fit.PeakTimeError; }},
}};

// The quantity's name with blanks as underscores: "sediment_discharge".
std::string MetricPrefix(TQuantity quantity) {
  std::string prefix = QuantityName(quantity);
  std::replace(prefix.begin(), prefix.end(), ' ', '_');
  return prefix;
}

}  // namespace

std::vector<std::string> RunMetricNames(const TObservedSeries& observed) {
  std::vector<std::string> names;
  for (const TObservedColumn& column : observed.Columns) {
    for (const TSeriesMetric& metric : SeriesMetrics) {
      names.push_back(MetricPrefix(column.Quantity) + "_" + metric.Suffix);
    }
  }
  for (const char* total :
       {"runoff_volume_error_percent", "soil_loss_error_percent", "time_to_runoff_error_min"}) {
    names.emplace_back(total);
  }
  return names;
}

std::vector<std::optional<double>> RunMetricValues(const TComparison& comparison,
                                                   const TObservedSeries& observed) {
  std::vector<std::optional<double>> values;
  for (const TObservedColumn& column : observed.Columns) {
    const TSeriesFit* fit = comparison.Find(column.Quantity);
    for (const TSeriesMetric& metric : SeriesMetrics) {
      values.push_back(fit ? metric.Read(*fit) : std::nullopt);
    }
  }
  values.push_back(comparison.RunoffVolume.ErrorPercent);
  values.push_back(comparison.SoilLoss.ErrorPercent);
  values.push_back(comparison.TimeToRunoffError);
  return values;
}

bool TCalibrationRunCounts::AnomalyWarning() const {
  return Total() > 0 && Anomalies > AnomalyWarningShare * Total();
}

TCalibrationRunCounts CountRuns(const std::vector<TCalibrationRun>& runs) {
  TCalibrationRunCounts counts;
  for (const TCalibrationRun& run : runs) {
    switch (run.Outcome) {
      case TRunOutcome::Normal:
        ++counts.Normal;
        break;
      case TRunOutcome::Undefined:
        ++counts.Undefined;
        break;
      case TRunOutcome::Anomaly: {
        ++counts.Anomalies;
        auto known = std::find_if(counts.FirstErrors.begin(), counts.FirstErrors.end(),
                                  [&](const auto& error) { return error.first == run.FirstError; });
        if (known == counts.FirstErrors.end()) {
          counts.FirstErrors.emplace_back(run.FirstError, 1);
        } else {
          ++known->second;
        }
        break;
      }
    }
  }
  return counts;
}

std::optional<TBehaviouralRanges> BehaviouralRanges(const std::vector<TCalibrationRun>& runs) {
  auto searched = [](const TCalibrationRun& run) { return run.Normal && run.Stage != "final"; };
  std::optional<double> best;
  for (const TCalibrationRun& run : runs) {
    if (searched(run)) best = std::min(best.value_or(run.Loss), run.Loss);
  }
  if (!best) return std::nullopt;
  TBehaviouralRanges behavioural;
  behavioural.Threshold = *best + BehaviouralMargin;
  for (const TCalibrationRun& run : runs) {
    if (!searched(run) || run.Loss > behavioural.Threshold) continue;
    if (behavioural.Runs++ == 0) {
      for (const double value : run.Values) behavioural.Ranges.emplace_back(value, value);
    }
    for (std::size_t p = 0; p < run.Values.size(); ++p) {
      auto& [low, high] = behavioural.Ranges[p];
      low = std::min(low, run.Values[p]);
      high = std::max(high, run.Values[p]);
    }
  }
  return behavioural;
}

double RoundForFile(double value) {
  return ParseRealToken(FormatGeneral(value, FileDigits)).Value;
}

namespace {

// Runs of the global stage for the settings: a share of the budget, at least one more than the
// parameters, at most the budget.
int DesignRunCount(const TCalibrationSettings& settings) {
  const int dimensions = static_cast<int>(settings.Parameters.size());
  return std::max(
      1, std::min(settings.MaxRuns,
                  std::max(dimensions + 1, static_cast<int>(DesignShare * settings.MaxRuns))));
}

// Global stage: the points first..first+count-1 (from 0) of the Halton design, every run on
// its own, on every thread, recorded at stage `place`. Returns the completed runs in design
// order; after a stop request no run starts and the runs it ended are left out.
std::vector<TCalibrationRun> DesignStage(TSearch& search, int first, int count, int place) {
  const TCalibrationSettings& settings = search.Settings();
  const std::size_t dimensions = settings.Parameters.size();
  std::vector<std::optional<TCalibrationRun>> designed(std::max(count, 0));
  ParallelFor(designed.size(), settings.Threads, [&](std::size_t i) {
    if (search.StopRequested()) return;
    TEvaluation evaluation =
        search.Evaluate(HaltonPoint(static_cast<std::size_t>(first) + i + 1, dimensions), "global");
    if (evaluation.Stopped) return;
    designed[i] = evaluation.Run;
    search.Report(std::move(evaluation), {place, i});
  });
  std::vector<TCalibrationRun> design;
  for (std::optional<TCalibrationRun>& run : designed) {
    if (run) design.push_back(std::move(*run));
  }
  return design;
}

// The scaled start of the first local search when start values are given: the best design
// point's coordinates (the box centre when no design run ended normally) with the given values
// in place; empty when none is given.
std::optional<std::vector<double>> GivenStart(const TCalibrationSettings& settings,
                                              const std::vector<TCalibrationRun>& design,
                                              const std::vector<std::size_t>& starts) {
  if (std::none_of(settings.Start.begin(), settings.Start.end(),
                   [](const std::optional<double>& value) { return value.has_value(); })) {
    return std::nullopt;
  }
  std::vector<double> values(settings.Parameters.size());
  for (std::size_t p = 0; p < values.size(); ++p) {
    const TCalibrationParameter& parameter = settings.Parameters[p];
    values[p] = p < settings.Start.size() && settings.Start[p] ? *settings.Start[p]
                : !starts.empty()                              ? design[starts[0]].Values[p]
                                                               : ToValue(parameter, 0.5);
  }
  return ToScaled(settings, values);
}

// Local stage: BOBYQA from the best design points (the first from the start values, when
// given) with the runs left of the budget, the searches side by side (none after a stop: the
// design is then incomplete). Returns the local searches' runs, search by search.
std::vector<TCalibrationRun> LocalStage(TSearch& search, const std::vector<TCalibrationRun>& design,
                                        int localRuns) {
  const TCalibrationSettings& settings = search.Settings();
  if (search.Stopped() || localRuns <= 0) return {};
  const std::vector<std::size_t> starts = LocalStarts(design, settings);
  const std::optional<std::vector<double>> given = GivenStart(settings, design, starts);
  const int searchCount = std::min<int>(
      LocalSearches, static_cast<int>(std::max<std::size_t>(starts.size(), given ? 1 : 0)));
  std::vector<TLocalSearch> locals;
  locals.reserve(LocalSearches);
  for (int k = 0; k < searchCount; ++k) locals.emplace_back(search, k + 1);
  ParallelFor(locals.size(), settings.Threads, [&](std::size_t k) {
    const int budget = localRuns / searchCount + (static_cast<int>(k) < localRuns % searchCount);
    if (budget <= 0) return;
    if (k == 0 && given) {
      locals[k].Run(*given, std::nullopt, budget);
      return;
    }
    const TCalibrationRun& start = design[starts[k]];
    locals[k].Run(ToScaled(settings, start.Values), start.Loss, budget);
  });
  std::vector<TCalibrationRun> runs;
  for (const TLocalSearch& local : locals)
    runs.insert(runs.end(), local.Runs.begin(), local.Runs.end());
  return runs;
}

// 3. The chosen run: the best run of the record (first lowest loss) run again as the file will
// hold it, appended to runs as "final"; after a stop, the best normal run itself (the same
// values, so the same fit). Empty when a stop left no normal run.
std::optional<TEvaluation> FinalChoice(TSearch& search, std::vector<TCalibrationRun>& runs) {
  if (!search.StopRequested() && !search.Stopped()) {
    const auto best = std::min_element(
        runs.begin(), runs.end(),
        [](const TCalibrationRun& a, const TCalibrationRun& b) { return a.Loss < b.Loss; });
    TEvaluation rerun;
    rerun.Run.Stage = "final";
    rerun.Run.Values = best->Values;
    rerun = search.RunValues(std::move(rerun));
    if (!rerun.Stopped) {
      runs.push_back(rerun.Run);
      return rerun;
    }
  }
  return search.TakeBestNormal();
}

}  // namespace

std::unique_ptr<TCatchment> WithCalibratedValues(
    const TCatchment& catchment, const std::vector<TCalibrationParameter>& parameters,
    const std::vector<std::int32_t>& elements, const std::vector<double>& values) {
  const std::vector<int> targets = TargetElements(catchment, elements);
  auto copy = std::make_unique<TCatchment>(catchment);
  for (std::size_t p = 0; p < parameters.size(); ++p) {
    const TCalibrationParameter& parameter = parameters[p];
    ApplyParameter(*copy, *parameter.Column, values[p], parameter.Multiplier, elements);
    for (const int index : targets) {
      TElement& element = copy->Arr_elements[index];
      SetParameter(element, *parameter.Column,
                   RoundForFile(GetParameter(element, *parameter.Column)));
    }
  }
  return copy;
}

TValidation Validate(const TCatchment& catchment, const TEvent& event,
                     const TObservedSeries& observed, const TCalibrationSettings& settings,
                     const std::vector<double>& values) {
  CheckObjective(observed, settings.Objective);
  const TCalibrationProgress noProgress;
  const TSearch search(catchment, event, observed, settings, noProgress);
  TEvaluation evaluation;
  evaluation.Run.Stage = "validation";
  evaluation.Run.Values = values;
  evaluation = search.RunValues(std::move(evaluation));
  TValidation validation;
  validation.Stopped = evaluation.Stopped;
  validation.Run = std::move(evaluation.Run);
  validation.Comparison = std::move(evaluation.Comparison);
  validation.Simulated = std::move(evaluation.Simulated);
  validation.ErrorLines = std::move(evaluation.ErrorLines);
  validation.MetricNames = RunMetricNames(observed);
  return validation;
}

TCalibrationResult Calibrate(const TCatchment& catchment, const TEvent& event,
                             const TObservedSeries& observed, const TCalibrationSettings& settings,
                             const TCalibrationProgress& progress) {
  const auto started = std::chrono::steady_clock::now();
  if (settings.Parameters.empty()) throw EOrvanteError("No parameter to calibrate");
  if (settings.MaxRuns < 1) throw EOrvanteError("The calibration needs at least one run");
  CheckObjective(observed, settings.Objective);
  TSearch search(catchment, event, observed, settings, progress);

  const int designRuns = DesignRunCount(settings);
  TCalibrationResult result;
  result.MetricNames = RunMetricNames(observed);
  result.Runs = DesignStage(search, 0, designRuns, 0);
  const std::vector<TCalibrationRun> local =
      LocalStage(search, result.Runs, settings.MaxRuns - designRuns);
  result.Runs.insert(result.Runs.end(), local.begin(), local.end());
  // The runs the local searches left of the budget go to further design points.
  const int left = settings.MaxRuns - static_cast<int>(result.Runs.size());
  if (!search.Stopped() && left > 0) {
    const std::vector<TCalibrationRun> more =
        DesignStage(search, designRuns, left, LocalSearches + 1);
    result.Runs.insert(result.Runs.end(), more.begin(), more.end());
  }

  std::optional<TEvaluation> chosen = FinalChoice(search, result.Runs);
  result.Stopped = search.Stopped();
  if (chosen) {
    result.Values = chosen->Run.Values;
    result.Catchment =
        WithCalibratedValues(catchment, settings.Parameters, settings.Elements, result.Values);
    result.Final = std::move(chosen->Run);
    result.Comparison = std::move(chosen->Comparison);
    result.Simulated = std::move(chosen->Simulated);
    result.ErrorLines = std::move(chosen->ErrorLines);
  }
  result.Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

std::string ReplaceCatchmentValues(std::string_view text, const TCatchment& catchment,
                                   const std::vector<const TElementColumn*>& columns) {
  // Lines as the reader sees them: [begin, end) of each, without the line feed.
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(start, end);
    start = end + 1;
  }
  struct TEdit {
    std::size_t Begin, Length;
    std::string Text;
  };
  std::vector<TEdit> edits;
  std::size_t line = 3;  // title, header and column titles come first
  for (int e = 0; e < catchment.TCatchmentRec.ElementCount && line < lines.size(); ++e) {
    const TElement& element = catchment.Arr_elements[e];
    std::size_t position = lines[line].first;
    for (int column = 1; column <= ElementColumnCount && line < lines.size(); ++column) {
      // The next token, continuing on the next lines as the reader does.
      while (line < lines.size()) {
        while (position < lines[line].second && IsBlank(text[position])) ++position;
        if (position < lines[line].second) break;
        if (++line < lines.size()) position = lines[line].first;
      }
      if (line >= lines.size()) break;
      const std::size_t begin = position;
      while (position < lines[line].second && !IsBlank(text[position])) ++position;
      const std::string_view token = text.substr(begin, position - begin);
      for (const TElementColumn* edited : columns) {
        if (edited->Column != column) continue;
        const double value = GetParameter(element, *edited);
        const TParsedReal written = ParseRealToken(token);
        if (written.Status == TNumberStatus::Ok && written.Value == value) continue;
        edits.push_back({begin, token.size(),
                         edited->Type == TColumnType::Integer
                             ? FormatInteger(static_cast<long long>(value))
                             : FormatGeneral(value, FileDigits)});
      }
    }
    ++line;  // the rest of the row's last line is skipped
  }
  std::string replaced;
  std::size_t copied = 0;
  for (const TEdit& edit : edits) {
    replaced.append(text.substr(copied, edit.Begin - copied));
    replaced += edit.Text;
    copied = edit.Begin + edit.Length;
  }
  replaced.append(text.substr(copied));
  return replaced;
}

}  // namespace orvante
