// Goodness of fit against values computed by hand from the definitions, the interpolation of
// the simulated hydrograph to irregular observed times, the totals, and the hydrograph file
// read back with its exact step times.
#include "studies/metrics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/number_format.h"
#include "studies/hydrograph_text.h"

namespace orvante {
namespace {

// o = 1 2 3 4, s = 1.5 2 2.5 5: mean o 2.5, mean s 2.75; sum (s-o)^2 = 1.5, sum (o-mean)^2 = 5,
// sum (s-mean s)^2 = 7.25, covariance sum 5.5.
TEST(FitStatistics, EqualHandComputedValues) {
  const TFitStatistics s = FitStatistics({1, 2, 3, 4}, {1.5, 2, 2.5, 5});
  EXPECT_EQ(s.Count, 4u);
  EXPECT_NEAR(*s.NSE, 1.0 - 1.5 / 5.0, 1e-12);                 // 0.7
  EXPECT_NEAR(*s.PBIAS, 100.0 * (11.0 - 10.0) / 10.0, 1e-12);  // +10 %
  EXPECT_NEAR(*s.RMSE, std::sqrt(1.5 / 4.0), 1e-12);
  const double r = 5.5 / std::sqrt(5.0 * 7.25);  // 0.91350
  const double alpha = std::sqrt(7.25 / 5.0);    // 1.20416
  const double beta = 2.75 / 2.5;                // 1.1
  EXPECT_NEAR(*s.R, r, 1e-12);
  EXPECT_NEAR(*s.Alpha, alpha, 1e-12);
  EXPECT_NEAR(*s.Beta, beta, 1e-12);
  EXPECT_NEAR(*s.KGE, 0.75676495713004, 1e-12);
  EXPECT_NEAR(
      *s.KGE,
      1.0 - std::sqrt((r - 1) * (r - 1) + (alpha - 1) * (alpha - 1) + (beta - 1) * (beta - 1)),
      1e-12);
}

TEST(FitStatistics, UndefinedMetricsAreEmptyNeverNaN) {
  const TFitStatistics constantObserved = FitStatistics({2, 2, 2}, {1, 2, 3});
  EXPECT_FALSE(constantObserved.NSE);
  EXPECT_FALSE(constantObserved.KGE);
  EXPECT_FALSE(constantObserved.R);
  EXPECT_NEAR(*constantObserved.PBIAS, 0.0, 1e-12);
  const TFitStatistics zeroObserved = FitStatistics({0, 0}, {1, 1});
  EXPECT_FALSE(zeroObserved.PBIAS);
  EXPECT_FALSE(zeroObserved.Beta);
  // A constant simulation shares no variation with the observations: r = 0, alpha = 0.
  const TFitStatistics constantSimulated = FitStatistics({1, 2, 3}, {2, 2, 2});
  EXPECT_EQ(*constantSimulated.R, 0.0);
  EXPECT_EQ(*constantSimulated.Alpha, 0.0);
  EXPECT_NEAR(*constantSimulated.KGE, 1.0 - std::sqrt(2.0), 1e-12);
  EXPECT_EQ(FitStatistics({}, {}).Count, 0u);
  EXPECT_FALSE(FitStatistics({}, {}).RMSE);
}

// A triangular hydrograph on a 1-minute step: Q = 0, 1, ..., 5, ..., 1, 0 l/s over 0..10 min,
// C = 0.01 m^3/m^3, particle density 2.5.
TSimulatedSeries Triangle() {
  TSimulatedSeries simulated;
  simulated.StepSeconds = 60.0;
  simulated.ContributingArea = 100.0;
  simulated.SpecificGravity = 2.5;
  for (int j = 0; j <= 10; ++j) {
    TStepRow row;
    row.Time = j;
    row.Discharge = 0.001 * (j <= 5 ? j : 10 - j);
    row.Runoff = 3.6e6 * row.Discharge / simulated.ContributingArea;
    row.Concentration = 0.01;
    row.SedimentDischarge = 60.0 * row.Discharge * 1000.0 * row.Concentration * 2.5;
    simulated.Rows.push_back(row);
  }
  return simulated;
}

TEST(Compare, InterpolatesToIrregularTimesAndSkipsMissingValues) {
  const TObservedSeries observed = ParseObservedCsv(
      "time_min,discharge_m3_s,concentration_g_l\n0.5,0.0004,\n2.25,,20\n4.5,0.004,\n7,0.003,"
      "\n12,0.001,\n",
      "obs.csv");
  const TComparison comparison = Compare(observed, Triangle());
  const TSeriesFit* water = comparison.Find(TQuantity::Discharge);
  ASSERT_NE(water, nullptr);
  // 2.25 min has no discharge, 12 min lies after the run: three pairs.
  EXPECT_EQ(water->Time, (std::vector<double>{0.5, 4.5, 7.0}));
  ASSERT_EQ(water->Simulated.size(), 3u);
  EXPECT_NEAR(water->Simulated[0], 0.0005, 1e-15);
  EXPECT_NEAR(water->Simulated[1], 0.0045, 1e-15);
  EXPECT_NEAR(water->Simulated[2], 0.003, 1e-15);
  EXPECT_DOUBLE_EQ(*water->ObservedPeak, 0.004);
  EXPECT_DOUBLE_EQ(*water->ObservedPeakTime, 4.5);
  EXPECT_DOUBLE_EQ(*water->SimulatedPeak, 0.005);
  EXPECT_DOUBLE_EQ(*water->SimulatedPeakTime, 5.0);
  EXPECT_NEAR(*water->PeakErrorPercent, 25.0, 1e-9);
  EXPECT_DOUBLE_EQ(*water->PeakTimeError, 0.5);

  // The mass concentration of the run: 0.01 m^3/m^3 x 1000 kg/m^3 x 2.5 = 25 kg/m^3.
  const TSeriesFit* sediment = comparison.Find(TQuantity::MassConcentration);
  ASSERT_NE(sediment, nullptr);
  EXPECT_NEAR(sediment->Simulated.at(0), 25.0, 1e-12);

  // Observed volume by the trapezoidal rule over the present values (0.5, 4.5, 7, 12 min):
  // 60 s x [4 x 0.0022 + 2.5 x 0.0035 + 5 x 0.002] m^3/s; simulated 60 s x 0.025 m^3/s.
  const double observedVolume = 60.0 * (4.0 * 0.0022 + 2.5 * 0.0035 + 5.0 * 0.002);
  EXPECT_NEAR(*comparison.RunoffVolume.Observed, observedVolume, 1e-12);
  EXPECT_NEAR(*comparison.RunoffVolume.Simulated, 1.5, 1e-12);
  EXPECT_NEAR(*comparison.RunoffVolume.ErrorPercent,
              100.0 * (1.5 - observedVolume) / observedVolume, 1e-9);
  // Soil loss: 1 min x sum of 1500 kg/min per m^3/s x Q = 1500 x 0.025 kg; nothing measured.
  EXPECT_NEAR(*comparison.SoilLoss.Simulated, 37.5, 1e-9);
  EXPECT_FALSE(comparison.SoilLoss.Observed);
  EXPECT_FALSE(comparison.SoilLoss.Error);
  // Runoff starts at 1 % of the observed peak (4e-5 m^3/s): observed 0.5 min, simulated 1 min.
  EXPECT_DOUBLE_EQ(*comparison.ObservedTimeToRunoff, 0.5);
  EXPECT_DOUBLE_EQ(*comparison.SimulatedTimeToRunoff, 1.0);
  EXPECT_DOUBLE_EQ(*comparison.TimeToRunoffError, 0.5);
}

TEST(Compare, RunoffRateAndTotalsUseTheAreaAndTheMeasuredTotals) {
  const TObservedSeries observed = ParseObservedCsv(
      "time_min,runoff_mm_h,sediment_kg_min,soil_loss_kg\n0,0,0,\n10,36,3,\n,,,40\n", "obs.csv");
  const TComparison comparison = Compare(observed, Triangle());
  // 36 mm/h on 100 m^2 is 0.001 m^3/s; trapezoid over 10 min: 600 s x 0.0005 m^3/s.
  EXPECT_NEAR(*comparison.RunoffVolume.Observed, 0.3, 1e-12);
  // A measured total wins over the integral of the series.
  EXPECT_DOUBLE_EQ(*comparison.SoilLoss.Observed, 40.0);
  EXPECT_NEAR(*comparison.SoilLoss.ErrorPercent, 100.0 * (37.5 - 40.0) / 40.0, 1e-9);
  const TSeriesFit* sediment = comparison.Find(TQuantity::SedimentDischarge);
  ASSERT_NE(sediment, nullptr);
  EXPECT_NEAR(sediment->Simulated[0], 0.0, 1e-15);
}

TEST(HydrographText, StepIsReconstructedFromTwoDecimalTimes) {
  struct Case {
    double StepMinutes;
    int Rows;
  };
  for (const Case c : {Case{1.0 / 60.0, 5000}, Case{0.25, 480}, Case{7.0 / 60.0, 900},
                       Case{0.1, 960}, Case{2.5 / 60.0, 3000}}) {
    std::vector<double> printed;
    for (int j = 0; j < c.Rows; ++j) {
      printed.push_back(std::stod(FormatFixed(j * c.StepMinutes, 15, 2)));
    }
    EXPECT_DOUBLE_EQ(ReconstructStep(printed), c.StepMinutes) << c.StepMinutes;
  }
  EXPECT_EQ(ReconstructStep({0.0, 1.0, 2.5}), 0.0);  // no constant step
  EXPECT_EQ(ReconstructStep({0.5, 1.0}), 0.0);       // does not start at 0
  EXPECT_EQ(ReconstructStep({0.0}), 0.0);
}

TEST(HydrographText, RowsAreReadWithTheirUnits) {
  const std::string text =
      "#\tORVANTE 2010 ---\r\n#\tHydrograph for element: 7\r\n#\t---\r\n"
      "#\tContributing area: 13600 m^2   1.36 ha\r\n#\r\n#\tTime(min)\t...\r\n"
      "0.00\t6.0\t0.0\t0.0\t0.0\t0.0\t0.0\r\n"
      "0.02\t6.0\t1.0\t2.0\t0.6\t0.01\t15.9\r\n"
      "0.03\t6.0\t1.0\t2.0\t0.6\t0.0\t0.0\r\n";
  const TSimulatedSeries simulated = ParseHydrographText(text, "element-7-hydsed.xls");
  ASSERT_EQ(simulated.Rows.size(), 3u);
  EXPECT_DOUBLE_EQ(simulated.ContributingArea, 13600.0);
  EXPECT_DOUBLE_EQ(simulated.StepSeconds, 1.0);  // 0.02 and 0.03 min: a 1-second step
  EXPECT_DOUBLE_EQ(simulated.Rows[2].Time, 2.0 / 60.0);
  EXPECT_DOUBLE_EQ(simulated.Rows[1].Discharge, 0.01);  // 0.6 m^3/min
  EXPECT_DOUBLE_EQ(simulated.Rows[1].SedimentDischarge, 15.9);
  // 15.9 kg/min = 0.6 m^3/min x 1000 kg/m^3 x 0.01 x SG: SG 2.65.
  EXPECT_NEAR(simulated.SpecificGravity, 2.65, 1e-12);
  EXPECT_THROW(ParseHydrographText("0.00\t1\t2\n", "f"), EConvertError);
}

}  // namespace
}  // namespace orvante
