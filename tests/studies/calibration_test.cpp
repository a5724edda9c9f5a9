// Calibration: parameter and weight texts, the objective, the recovery of known parameters
// from a noisy synthetic observation made by the program itself, runs that end in an ANOMALY
// inside a search, a search stopped on request, and the calibrated catchment text in which only
// calibrated values change.
#include "studies/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <random>

#include "base/errors.h"
#include "data/readers.h"
#include "sim/model_run.h"
#include "studies/parameters.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::TempDir;

TEST(CalibrationTexts, ParametersObjectivesAndWeights) {
  const TCalibrationParameter absolute = ParseCalibrationParameter("SatConductivity:1:60");
  EXPECT_STREQ(absolute.Column->Field, "SatConductivity");
  EXPECT_FALSE(absolute.Multiplier);
  EXPECT_EQ(absolute.Low, 1.0);
  EXPECT_EQ(absolute.High, 60.0);
  const TCalibrationParameter factor = ParseCalibrationParameter("Erodibility*:0.5:2E0");
  EXPECT_TRUE(factor.Multiplier);
  EXPECT_EQ(ParameterLabel(factor), "Erodibility*");
  EXPECT_EQ(factor.High, 2.0);
  for (const char* bad : {"SatConductivity", "SatConductivity:1", "SatConductivity:1:2:3",
                          "SatConductivity:5:1", "SatConductivity:1:x", "Unknown:1:2"}) {
    EXPECT_THROW(ParseCalibrationParameter(bad), EOrvanteError) << bad;
  }

  TCalibrationSettings settings;
  settings.Parameters = {absolute, factor};
  ParseStartValue("Erodibility*=1.5", settings);
  ASSERT_EQ(settings.Start.size(), 2u);
  EXPECT_FALSE(settings.Start[0]);
  EXPECT_EQ(settings.Start[1], 1.5);
  for (const char* bad : {"SatConductivity=61", "SatConductivity=x", "ManningInterrill=0.1",
                          "Erodibility", "SatConductivity=0.5"}) {
    EXPECT_THROW(ParseStartValue(bad, settings), EOrvanteError) << bad;
  }

  EXPECT_EQ(ParseObjectiveKind("nse"), TObjectiveKind::Nse);
  EXPECT_THROW(ParseObjectiveKind("KGE2"), EOrvanteError);
  TObjective objective;
  ParseObjectiveWeights("water=0.5, sediment=2", objective);
  EXPECT_EQ(objective.WaterWeight, 0.5);
  EXPECT_EQ(objective.SedimentWeight, 2.0);
  for (const char* bad : {"water=-1", "soil=1", "water", "water=0,sediment=0"}) {
    TObjective other;
    EXPECT_THROW(ParseObjectiveWeights(bad, other), EOrvanteError) << bad;
  }
}

TEST(CalibrationObjective, WeightedTermsCappedAndChecked) {
  const TObservedSeries observed = ParseObservedCsv(
      "time_min,discharge_l_s,concentration_g_l,total_runoff_m3\n0,1,1,\n1,2,3,\n2,3,2,\n,,,1\n",
      "obs.csv");
  TComparison comparison;
  TSeriesFit water, sediment;
  water.Quantity = TQuantity::Discharge;
  water.Statistics.KGE = 0.75;
  water.Statistics.NSE = -50.0;  // 1 - NSE = 51 counts as the cap
  sediment.Quantity = TQuantity::MassConcentration;
  sediment.Statistics.KGE = 0.5;
  comparison.Series = {water, sediment};
  comparison.RunoffVolume.ErrorPercent = -20.0;

  EXPECT_DOUBLE_EQ(*ObjectiveLoss(comparison, observed, {TObjectiveKind::Kge, 1.0, 2.0}),
                   0.25 + 2.0 * 0.5);
  EXPECT_DOUBLE_EQ(*ObjectiveLoss(comparison, observed, {TObjectiveKind::Nse, 1.0, 0.0}),
                   MaxTermLoss);
  EXPECT_DOUBLE_EQ(*ObjectiveLoss(comparison, observed, {TObjectiveKind::Volume, 1.0, 0.0}), 0.2);
  // The soil loss is neither measured nor integrable: the sediment term is undefined.
  EXPECT_FALSE(ObjectiveLoss(comparison, observed, {TObjectiveKind::Volume, 1.0, 1.0}));
  EXPECT_THROW(CheckObjective(observed, {TObjectiveKind::Volume, 1.0, 1.0}), EOrvanteError);
  EXPECT_NO_THROW(CheckObjective(observed, {TObjectiveKind::Kge, 1.0, 1.0}));
  EXPECT_GT(FailedRunLoss({TObjectiveKind::Kge, 1.0, 2.0}), 3.0 * MaxTermLoss);
}

// A 5 m plane under 75 mm/h for 20 minutes, then 20 dry minutes: a run of a few milliseconds.
constexpr const char* SmallPlane =
    "Synthetic plane\n"
    "0 5 40 20 0.25 0 2 2 0 0\n"
    "titles\n"
    "1 1 2 5 0 30 100 0 0.45 0.2 0.4 30 2.65 2.0 2.0 0.3 1 0 0 0 0 0 0 0 0.08 0.08 0.02 0.02 0 "
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 1.0 0.05 0 0\n";
constexpr const char* SmallRain = "0 0\n20 25\n40 25\n";

struct SmallInputs {
  TempDir Dir;
  std::unique_ptr<TCatchment> Catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();
  SmallInputs() {
    std::ofstream(Dir / "catchment.txt") << SmallPlane;
    std::ofstream(Dir / "rainfall.txt") << SmallRain;
    ReadCatchment(*Catchment, (Dir / "catchment.txt").string());
    ReadRainfall(*Event, (Dir / "rainfall.txt").string());
  }
};

// The observation of a run of catchment: discharge and sediment discharge every minute, each
// value multiplied by a factor drawn evenly from 1 - noise .. 1 + noise (fixed seed).
TObservedSeries SyntheticObservation(const TCatchment& catchment, const TEvent& event,
                                     double noise) {
  const TRunResult run = RunModel(catchment, event);
  EXPECT_TRUE(run.Normal);
  const TSimulatedSeries simulated = SimulatedFromResult(run.Elements.back(), 15.0, 2.65);
  std::mt19937 random(20260415);
  auto noisy = [&](double value) {
    const double u = static_cast<double>(random()) / 4294967296.0;  // [0, 1), same everywhere
    return value * (1.0 + noise * (2.0 * u - 1.0));
  };
  TObservedSeries observed;
  observed.Source = "synthetic";
  observed.Columns = {{TQuantity::Discharge, "discharge_m3_s", {}},
                      {TQuantity::SedimentDischarge, "sediment_kg_s", {}}};
  for (int minute = 0; minute < 40; ++minute) {
    observed.Time.push_back(minute);
    observed.Columns[0].Values.push_back(
        noisy(*InterpolateSimulated(simulated, TQuantity::Discharge, minute)));
    observed.Columns[1].Values.push_back(
        noisy(*InterpolateSimulated(simulated, TQuantity::SedimentDischarge, minute)));
  }
  return observed;
}

// Conductivity 12 mm/h and erodibility 0.8 g/J, with 5 % noise on every observation, are
// searched from the whole boxes 1..60 mm/h and 0.1..5 g/J (the file's 30 and 2.0 and the
// box centres lie far from them). The noise is even and unbiased: over 40 observations it moves
// the runoff volume, which the conductivity sets, by about 5 % / sqrt(3 x 40) = 0.5 %, and the
// search stops at a scaled step of 1e-3 (0.4 % of a 60-fold log range). 5 % on each value
// leaves room for both and for the flat valley of the objective along the noise.
TEST(Calibration, RecoversKnownParametersFromANoisySyntheticObservation) {
  SmallInputs inputs;
  const TElementColumn& conductivity = FindParameterColumn("SatConductivity");
  const TElementColumn& erodibility = FindParameterColumn("Erodibility");
  auto truth = std::make_unique<TCatchment>(*inputs.Catchment);
  ApplyParameter(*truth, conductivity, 25.0, false, {});
  ApplyParameter(*truth, erodibility, 0.3, false, {});
  const TObservedSeries observed = SyntheticObservation(*truth, *inputs.Event, 0.05);

  TCalibrationSettings settings;
  settings.Parameters = {{&conductivity, false, 1.0, 60.0}, {&erodibility, false, 0.1, 10.0}};
  settings.Objective = {TObjectiveKind::Kge, 1.0, 1.0};
  settings.MaxRuns = 50;
  settings.Threads = 2;
  int reports = 0;
  const TCalibrationResult result =
      Calibrate(*inputs.Catchment, *inputs.Event, observed, settings,
                [&](const TCalibrationRun&, int done, std::optional<double>) { reports = done; });

  EXPECT_NEAR(result.Values[0], 25.0, 0.05 * 25.0);
  EXPECT_NEAR(result.Values[1], 0.3, 0.1 * 0.3);
  EXPECT_TRUE(result.Final.Normal);
  EXPECT_LT(result.Final.Loss, 0.1);
  EXPECT_GT(reports, 0);
  EXPECT_LE(reports, settings.MaxRuns);
  EXPECT_LE(result.Runs.size(), static_cast<std::size_t>(settings.MaxRuns + 1));
  EXPECT_EQ(result.Runs.back().Stage, "final");
  // The loaded catchment is untouched; the result's catchment holds the written values.
  EXPECT_EQ(inputs.Catchment->Arr_elements[0].SatConductivity, 30.0);
  EXPECT_EQ(result.Catchment->Arr_elements[0].SatConductivity, result.Values[0]);
}

// Particle densities below 1 make the settling velocity the root of a negative number: such a
// run ends in an ANOMALY. A fifth of the search box fails; the search goes on and finds the
// density of the observation.
TEST(Calibration, RunsEndingInAnAnomalyAreBadValuesNotTheEnd) {
  SmallInputs inputs;
  const TObservedSeries observed = SyntheticObservation(*inputs.Catchment, *inputs.Event, 0.0);
  TCalibrationSettings settings;
  settings.Parameters = {{&FindParameterColumn("SpecificGravity"), false, 0.5, 3.0}};
  settings.Objective = {TObjectiveKind::Kge, 0.0, 1.0};
  settings.MaxRuns = 16;
  settings.Threads = 2;
  const TCalibrationResult result = Calibrate(*inputs.Catchment, *inputs.Event, observed, settings);
  int failed = 0;
  for (const TCalibrationRun& run : result.Runs) {
    if (!run.Normal) {
      ++failed;
      EXPECT_LT(run.Values[0], 1.0);
      EXPECT_EQ(run.Loss, FailedRunLoss(settings.Objective));
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_TRUE(result.Final.Normal);
  // Every run's outcome and metrics are recorded: an anomaly has its first error line and no
  // metric, a normal run the KGE of its sediment discharge, whose 1 - KGE is its loss.
  const auto kge =
      std::find(result.MetricNames.begin(), result.MetricNames.end(), "sediment_discharge_kge");
  ASSERT_NE(kge, result.MetricNames.end());
  const auto column = kge - result.MetricNames.begin();
  for (const TCalibrationRun& run : result.Runs) {
    ASSERT_EQ(run.Metrics.size(), result.MetricNames.size());
    if (run.Normal) {
      EXPECT_EQ(run.Outcome, TRunOutcome::Normal);
      EXPECT_TRUE(run.FirstError.empty());
      ASSERT_TRUE(run.Metrics[column]);
      EXPECT_DOUBLE_EQ(1.0 - *run.Metrics[column], run.Loss);
    } else {
      EXPECT_EQ(run.Outcome, TRunOutcome::Anomaly);
      EXPECT_FALSE(run.FirstError.empty());
      EXPECT_NE(run.FirstError, "ANOMALY");  // the log's own line
      for (const std::optional<double>& metric : run.Metrics) EXPECT_FALSE(metric);
    }
  }
  const TCalibrationRunCounts counts = CountRuns(result.Runs);
  EXPECT_EQ(counts.Anomalies, failed);
  EXPECT_EQ(counts.Normal + counts.Undefined, static_cast<int>(result.Runs.size()) - failed);
  ASSERT_FALSE(counts.FirstErrors.empty());
  int listed = 0;
  for (const auto& error : counts.FirstErrors) listed += error.second;
  EXPECT_EQ(listed, failed);
  EXPECT_EQ(counts.AnomalyWarning(), failed > AnomalyWarningShare * result.Runs.size());
  // The sediment load changes little with the density near its value: 5 % of it.
  EXPECT_NEAR(result.Values[0], 2.65, 0.05 * 2.65);
  EXPECT_LT(result.Final.Loss, 0.05);
}

// The loss of the catchment's run against observed, as a calibration computes it.
double RunLoss(const TCatchment& catchment, const TEvent& event, const TObservedSeries& observed,
               const TObjective& objective) {
  const TRunResult run = RunModel(catchment, event);
  EXPECT_TRUE(run.Normal);
  const TSimulatedSeries simulated = SimulatedFromResult(run.Elements.back(), 15.0, 2.65);
  return ObjectiveLoss(Compare(observed, simulated), observed, objective).value_or(-1.0);
}

// A stop requested from the progress report after some runs, on one thread (exactly those runs
// complete) and on two (the run under way on the other thread may complete or be stopped, and
// is then not recorded): the result is the best completed run, with that run's own fit and no
// final run, and it says that it stopped. In the design stage (16 runs: 6 design, 10 local)
// and in the local searches.
TEST(Calibration, AStopEndsWithTheBestOfTheCompletedRuns) {
  SmallInputs inputs;
  const TObservedSeries observed = SyntheticObservation(*inputs.Catchment, *inputs.Event, 0.05);
  struct TCase {
    int StopAfter;
    int Threads;
  };
  for (const TCase c : {TCase{3, 1}, TCase{9, 1}, TCase{3, 2}, TCase{9, 2}}) {
    SCOPED_TRACE("stop after " + std::to_string(c.StopAfter) + " runs on " +
                 std::to_string(c.Threads) + " thread(s)");
    std::atomic<bool> stop{false};
    TCalibrationSettings settings;
    settings.Parameters = {ParseCalibrationParameter("SatConductivity:1:60")};
    settings.Objective = {TObjectiveKind::Kge, 1.0, 1.0};
    settings.MaxRuns = 16;
    settings.Threads = c.Threads;
    settings.StopRequested = &stop;
    int reported = 0;
    const TCalibrationResult result =
        Calibrate(*inputs.Catchment, *inputs.Event, observed, settings,
                  [&](const TCalibrationRun& run, int done, std::optional<double>) {
                    EXPECT_TRUE(run.Normal);  // a stopped run is never reported as a failed one
                    reported = done;
                    if (done == c.StopAfter) stop.store(true);
                  });

    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(static_cast<int>(result.Runs.size()), reported);
    EXPECT_GE(reported, c.StopAfter);
    EXPECT_LE(reported, c.StopAfter + c.Threads - 1);
    const auto designed =
        std::count_if(result.Runs.begin(), result.Runs.end(),
                      [](const TCalibrationRun& run) { return run.Stage == "global"; });
    EXPECT_EQ(designed, std::min(reported, 6));
    const auto best = std::min_element(
        result.Runs.begin(), result.Runs.end(),
        [](const TCalibrationRun& a, const TCalibrationRun& b) { return a.Loss < b.Loss; });
    for (const TCalibrationRun& run : result.Runs) EXPECT_NE(run.Stage, "final");
    ASSERT_TRUE(result.Final.Normal);
    EXPECT_EQ(result.Final.Stage, best->Stage);
    EXPECT_EQ(result.Final.Values, best->Values);
    EXPECT_EQ(result.Final.Loss, best->Loss);
    EXPECT_EQ(result.Values, best->Values);
    // The reported fit is that of the catchment the file will hold, as a final run gives it.
    ASSERT_TRUE(result.Catchment);
    EXPECT_EQ(result.Catchment->Arr_elements[0].SatConductivity, result.Values[0]);
    EXPECT_EQ(*ObjectiveLoss(result.Comparison, observed, settings.Objective), result.Final.Loss);
    EXPECT_EQ(RunLoss(*result.Catchment, *inputs.Event, observed, settings.Objective),
              result.Final.Loss);
  }
}

// Stopped before any run ended normally: before the first run, or after runs that all ended in
// an ANOMALY (particle densities below 1). No best values then, and no run of them.
TEST(Calibration, AStopBeforeAnyNormalRunGivesNoValues) {
  SmallInputs inputs;
  const TObservedSeries observed = SyntheticObservation(*inputs.Catchment, *inputs.Event, 0.0);
  struct TCase {
    const char* Parameter;
    int StopAfter;  // 0: requested before the calibration starts
  };
  for (const TCase c : {TCase{"SatConductivity:1:60", 0}, TCase{"SpecificGravity:0.2:0.9", 2}}) {
    SCOPED_TRACE(c.Parameter);
    std::atomic<bool> stop{c.StopAfter == 0};
    TCalibrationSettings settings;
    settings.Parameters = {ParseCalibrationParameter(c.Parameter)};
    settings.Objective = {TObjectiveKind::Kge, 1.0, 1.0};
    settings.MaxRuns = 16;
    settings.StopRequested = &stop;
    const TCalibrationResult result =
        Calibrate(*inputs.Catchment, *inputs.Event, observed, settings,
                  [&](const TCalibrationRun& run, int done, std::optional<double>) {
                    EXPECT_FALSE(run.Normal);
                    if (done == c.StopAfter) stop.store(true);
                  });
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(static_cast<int>(result.Runs.size()), c.StopAfter);
    EXPECT_FALSE(result.Final.Normal);
    EXPECT_TRUE(result.Values.empty());
    EXPECT_FALSE(result.Catchment);
  }
}

// The budget is exact: MaxRuns runs of the search and the final one, whether the local
// searches spend their share (a small budget), converge early and leave runs to further design
// points (a large budget), or start next to a bound where BOBYQA moves its first point off
// the design point (an optimum at the box's lower corner). The record is the same on one
// thread and on two, and the chosen run is never worse than the best design point.
TEST(Calibration, TheBudgetIsExactAndTheResultNeverWorseThanTheDesign) {
  SmallInputs inputs;
  struct TCase {
    const char* Label;
    double Conductivity;  // [mm/h] of the observation
    std::vector<const char*> Parameters;
    int MaxRuns;
  };
  const std::vector<TCase> cases = {
      {"one parameter, small budget", 25.0, {"SatConductivity:1:60"}, 7},
      {"one parameter, large budget", 25.0, {"SatConductivity:1:60"}, 70},
      // The best design point lies at 1/16 of the scaled range (1.29 mm/h), closer to the
      // bound than BOBYQA's first step.
      {"optimum next to the lower bound", 1.3, {"SatConductivity:1:60"}, 20},
      {"two parameters", 1.0, {"SatConductivity:1:60", "ManningInterrill:0.01:0.2"}, 23},
      {"three parameters",
       25.0,
       {"SatConductivity:1:60", "Erodibility:0.1:10", "ManningInterrill:0.01:0.2"},
       40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    auto truth = std::make_unique<TCatchment>(*inputs.Catchment);
    ApplyParameter(*truth, FindParameterColumn("SatConductivity"), c.Conductivity, false, {});
    const TObservedSeries observed = SyntheticObservation(*truth, *inputs.Event, 0.0);
    std::vector<TCalibrationResult> results;
    for (const int threads : {1, 2}) {
      TCalibrationSettings settings;
      for (const char* text : c.Parameters)
        settings.Parameters.push_back(ParseCalibrationParameter(text));
      settings.Objective = {TObjectiveKind::Kge, 1.0, 1.0};
      settings.MaxRuns = c.MaxRuns;
      settings.Threads = threads;
      int reported = 0;
      results.push_back(Calibrate(
          *inputs.Catchment, *inputs.Event, observed, settings,
          [&](const TCalibrationRun&, int done, std::optional<double>) { reported = done; }));
      EXPECT_EQ(reported, c.MaxRuns);
    }
    const TCalibrationResult& result = results[0];
    ASSERT_EQ(result.Runs.size(), static_cast<std::size_t>(c.MaxRuns + 1));
    EXPECT_EQ(result.Runs.back().Stage, "final");
    ASSERT_EQ(results[1].Runs.size(), result.Runs.size());
    for (std::size_t i = 0; i < result.Runs.size(); ++i) {
      EXPECT_EQ(results[1].Runs[i].Stage, result.Runs[i].Stage) << i;
      EXPECT_EQ(results[1].Runs[i].Values, result.Runs[i].Values) << i;
      EXPECT_EQ(results[1].Runs[i].Loss, result.Runs[i].Loss) << i;
    }
    double bestDesign = FailedRunLoss({TObjectiveKind::Kge, 1.0, 1.0});
    for (const TCalibrationRun& run : result.Runs) {
      if (run.Stage == "global") bestDesign = std::min(bestDesign, run.Loss);
    }
    ASSERT_TRUE(result.Final.Normal);
    EXPECT_LE(result.Final.Loss, bestDesign);
  }
}

// A three-parameter search reaches the optimum inside its box that the observation was made
// with (no noise: the loss there is 0) from a start given for one parameter; the first local
// search begins at the given value.
TEST(Calibration, AGivenStartBeginsTheLocalSearchAndTheOptimumIsFound) {
  SmallInputs inputs;
  auto truth = std::make_unique<TCatchment>(*inputs.Catchment);
  ApplyParameter(*truth, FindParameterColumn("SatConductivity"), 12.0, false, {});
  ApplyParameter(*truth, FindParameterColumn("Erodibility"), 0.8, false, {});
  ApplyParameter(*truth, FindParameterColumn("ManningInterrill"), 0.05, false, {});
  const TObservedSeries observed = SyntheticObservation(*truth, *inputs.Event, 0.0);
  TCalibrationSettings settings;
  for (const char* text :
       {"SatConductivity:1:60", "Erodibility:0.1:10", "ManningInterrill:0.01:0.2"}) {
    settings.Parameters.push_back(ParseCalibrationParameter(text));
  }
  settings.Objective = {TObjectiveKind::Kge, 1.0, 1.0};
  settings.MaxRuns = 90;
  settings.Threads = 2;
  ParseStartValue("SatConductivity=10", settings);
  const TCalibrationResult result = Calibrate(*inputs.Catchment, *inputs.Event, observed, settings);
  const auto local =
      std::find_if(result.Runs.begin(), result.Runs.end(),
                   [](const TCalibrationRun& run) { return run.Stage == "local 1"; });
  ASSERT_NE(local, result.Runs.end());
  EXPECT_EQ(local->Values[0], 10.0);
  ASSERT_TRUE(result.Final.Normal);
  EXPECT_LT(result.Final.Loss, 0.02);
  // The runoff volume pins the conductivity; erodibility and roughness trade off along a
  // valley of near-equal fits, so only the conductivity is checked.
  EXPECT_NEAR(result.Values[0], 12.0, 0.05 * 12.0);
}

// Behavioural runs: the normal runs of the search within the margin of the best objective;
// a failed run and the final repeat never count, whatever their loss.
TEST(CalibrationBehaviour, RangesSpanTheRunsWithinTheMarginOfTheBest) {
  auto run = [](const char* stage, double a, double b, bool normal, double loss) {
    TCalibrationRun r;
    r.Stage = stage;
    r.Values = {a, b};
    r.Normal = normal;
    r.Outcome = normal ? TRunOutcome::Normal : TRunOutcome::Anomaly;
    r.Loss = loss;
    return r;
  };
  const double best = 0.2;
  const std::vector<TCalibrationRun> runs = {
      run("global", 10, 1.0, true, best + 0.5 * BehaviouralMargin),
      run("global", 50, 9.0, true, best + 1.5 * BehaviouralMargin),  // outside the margin
      run("global", 1, 0.1, false, 0.0),                             // failed: never counts
      run("local 1", 20, 3.0, true, best),
      run("local 2", 15, 5.0, true, best + BehaviouralMargin),  // on the threshold
      run("final", 99, 99.0, true, best),                       // a repeat: never counts
  };
  const std::optional<TBehaviouralRanges> ranges = BehaviouralRanges(runs);
  ASSERT_TRUE(ranges);
  EXPECT_DOUBLE_EQ(ranges->Threshold, best + BehaviouralMargin);
  EXPECT_EQ(ranges->Runs, 3);
  ASSERT_EQ(ranges->Ranges.size(), 2u);
  EXPECT_EQ(ranges->Ranges[0], std::make_pair(10.0, 20.0));
  EXPECT_EQ(ranges->Ranges[1], std::make_pair(1.0, 5.0));
  EXPECT_FALSE(BehaviouralRanges({runs[2]}));
}

TEST(Calibration, UnusableSettingsAreRefusedBeforeAnyRun) {
  SmallInputs inputs;
  const TObservedSeries observed =
      ParseObservedCsv("total_runoff_m3\n0.1\n", "totals.csv");  // no series for KGE
  TCalibrationSettings settings;
  settings.Parameters = {ParseCalibrationParameter("SatConductivity:1:60")};
  EXPECT_THROW(Calibrate(*inputs.Catchment, *inputs.Event, observed, settings), EOrvanteError);
  settings.Objective = {TObjectiveKind::Volume, 1.0, 0.0};
  settings.Elements = {9};
  EXPECT_THROW(Calibrate(*inputs.Catchment, *inputs.Event, observed, settings), EOrvanteError);
  settings.Elements = {};
  settings.ObservedElement = 9;
  EXPECT_THROW(Calibrate(*inputs.Catchment, *inputs.Event, observed, settings), EOrvanteError);
}

TEST(CatchmentText, OnlyCalibratedValuesChangeByteForByte) {
  // Blanks and tabs of any width between values, and text after the 47th value of a row.
  const std::string text =
      "title\r\n0 40 120 18 0.25 0 2 2 0 0\r\ntitles\r\n"
      "1 1 60 30 0 12 80 0 0.45 0.18 0.4 35 2.65 0.8 2.0 0.4 1 0 0.05 0.08 0 0 0 0 0.1 0.1 "
      "0.06 0.06 0.8 10 0 0.4 0.5 0.1 60 1 1.0 0 0 0 0 0 0 1.0 0.05 0.05 0\r\n"
      "1  2\t60 40 1 10.0   90 0 0.46 0.2 0.42 28 2.65 1.2 1.5 0.35 1 0 0.1 0.12 40 0.12 0.05 "
      "1.0 0.09 0.13 0.035 0.07 1.0 12 0 0.3 0.4 0.08 50 2 0.8 0 0 0 0 0 0 1.0 0.05 0.05 0\r\n"
      "1 3 60 50 0 15 70 0 0.42 0.15 0.38 60 2.65 0.6 3.0 0.5 1 0 0.2 0.25 30 0.1 0.04 1.5 0.07 "
      "0.11 0.04 0.08 1.2 15 1 0.5 1.2 0.15 70 2 1.5 0 0 0 0 0 0 1.0 0.05 0.05 0 extra 12\r\n";
  TempDir dir;
  std::ofstream(dir / "catchment.txt", std::ios::binary) << text;
  auto catchment = std::make_unique<TCatchment>();
  ReadCatchment(*catchment, (dir / "catchment.txt").string());
  ASSERT_EQ(catchment->TCatchmentRec.ElementCount, 3);

  const TElementColumn& conductivity = FindParameterColumn("SatConductivity");
  const TElementColumn& leaf = FindParameterColumn("LeafShape");
  auto calibrated = std::make_unique<TCatchment>(*catchment);
  ApplyParameter(*calibrated, conductivity, 1.234567891, true, {2, 3});
  ApplyParameter(*calibrated, leaf, 1, false, {3});
  for (TElement* element : {&calibrated->Arr_elements[1], &calibrated->Arr_elements[2]}) {
    element->SatConductivity = RoundForFile(element->SatConductivity);
  }
  const std::string replaced = ReplaceCatchmentValues(text, *calibrated, {&conductivity, &leaf});

  std::string expected = text;
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace(" 1 10.0   90 ", " 1 12.3457   90 ");  // 10 x 1.234567891, 6 significant digits
  replace(" 0 15 70 ", " 0 18.5185 70 ");        // 15 x 1.234567891
  replace(" 70 2 1.5 ", " 70 1 1.5 ");
  EXPECT_EQ(replaced, expected);

  std::ofstream(dir / "calibrated.txt", std::ios::binary) << replaced;
  auto reread = std::make_unique<TCatchment>();
  ReadCatchment(*reread, (dir / "calibrated.txt").string());
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(reread->Arr_elements[e].SatConductivity, calibrated->Arr_elements[e].SatConductivity);
    EXPECT_EQ(reread->Arr_elements[e].LeafShape, calibrated->Arr_elements[e].LeafShape);
  }
}

}  // namespace
}  // namespace orvante
