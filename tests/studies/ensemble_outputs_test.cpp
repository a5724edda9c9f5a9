// The records and output texts of an ensemble: quantiles and bands by hand, the member
// record read back exactly, the CSV cells of an anomaly, and the journal that survives a
// write cut short.
#include "studies/ensemble_outputs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "ensemble_fixture.h"
#include "studies/ensemble_journal.h"

namespace orvante {
namespace {

// Checks how finished runs become quantiles, bands, CSV, a JSON summary and journal records. The
// runs are built by hand instead of simulated: most results of a normal run are multiples of one
// scale, so expected numbers are easy to work out, while a failed run carries only its index,
// values and error. The journal tests write such runs to a temporary directory, leave a broken
// record at the end and resume after the last complete one.
TEnsembleRun NormalRun(std::size_t index, double scale) {
  TEnsembleRun run;
  run.Index = index;
  run.Values = {scale, 1.0 / 3.0};
  run.Normal = true;
  run.RunoffVolume = 10 * scale;
  run.PeakDischarge = 0.1 * scale;
  run.PeakTime = 30;
  run.SedimentYield = 100 * scale;
  run.BalanceError = -0.01;
  run.Times = {0.5, 1.0};
  run.Discharge = {0.01 * scale, 0.02 * scale};
  run.SedimentDischarge = {scale, 2 * scale};
  return run;
}

// Normal keeps its default, which the writers report as ANOMALY. The quotes in the error are there
// to exercise the CSV quoting.
TEnsembleRun FailedRun(std::size_t index) {
  TEnsembleRun run;
  run.Index = index;
  run.Values = {9.0, 0.25};
  run.Error = "ERROR in \"Plane\" procedure";
  return run;
}

// The position is p * (n - 1) in a list sorted beforehand: 0.05 * 4 = 0.2 gives 1 + 0.2 = 1.2. A
// single value is every quantile of itself.
TEST(EnsembleOutputs, QuantilesInterpolateBetweenOrderStatistics) {
  const std::vector<double> sorted = {1, 2, 3, 4, 5};
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.05), 1.2);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.25), 2.0);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.5), 3.0);
  EXPECT_DOUBLE_EQ(SortedQuantile(sorted, 0.95), 4.8);
  EXPECT_DOUBLE_EQ(SortedQuantile({7}, 0.95), 7.0);
}

TEST(EnsembleOutputs, BandsCoverTheNormalRunsOnly) {
  // Scales 1..5 and an anomaly: at time 1.0 the discharges are 0.02 .. 0.10.
  std::vector<TEnsembleRun> runs;
  for (int k = 0; k < 5; ++k) runs.push_back(NormalRun(k, k + 1));
  runs.insert(runs.begin() + 2, FailedRun(9));
  const std::vector<TBandRow> bands = ComputeBands(runs);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[1].Time, 1.0);
  EXPECT_NEAR(bands[1].Discharge[0], 0.024, 1e-15);  // 5 % of 0.02, 0.04 .. 0.10
  EXPECT_NEAR(bands[1].Discharge[2], 0.06, 1e-15);
  // Index 4 is the 95 % quantile. The values at this time are 2, 4 .. 10, and position 3.8 gives 8
  // + 0.8 * 2 = 9.6.
  EXPECT_NEAR(bands[1].SedimentDischarge[4], 9.6, 1e-12);
  EXPECT_TRUE(ComputeBands({FailedRun(0)}).empty());

  const std::string csv = BandsCsv(bands);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "time_min,discharge_m3s_q05,discharge_m3s_q25,discharge_m3s_q50,discharge_m3s_q75,"
            "discharge_m3s_q95,sediment_discharge_kgmin_q05,sediment_discharge_kgmin_q25,"
            "sediment_discharge_kgmin_q50,sediment_discharge_kgmin_q75,"
            "sediment_discharge_kgmin_q95");
}

TEST(EnsembleOutputs, RunsCsvQuotesTheErrorOfAnAnomaly) {
  const TEnsembleDesign design = ParseEnsembleDesign(
      R"({"parameters": [
          {"column": "SatConductivity", "distribution": "uniform", "min": 0, "max": 10},
          {"column": "Cohesion", "elements": [3], "distribution": "uniform", "min": 0, "max": 1}]})",
      "d.json");
  // Index 0 is written as run 1. The anomaly leaves its five result cells empty, so that the error
  // stays in its own column.
  const std::string csv = RunsCsv(design, {NormalRun(0, 2), FailedRun(1)});
  EXPECT_EQ(csv,
            "run,SatConductivity,Cohesion_3,outcome,runoff_volume_m3,peak_discharge_m3s,"
            "peak_time_min,sediment_yield_kg,balance_error_pct,error\n"
            "1,2,0.3333333333333333,NORMALLY,20,0.2,30,200,-0.01,\n"
            "2,9,0.25,ANOMALY,,,,,,\"ERROR in \"\"Plane\"\" procedure\"\n");
}

// A multiplier's values are factors of each element's own value: ensemble.json says so instead
// of giving the column's unit.
TEST(EnsembleOutputs, SummaryGivesTheUnitOfAValueAndOfAFactor) {
  const TEnsembleDesign design = ParseEnsembleDesign(
      R"({"parameters": [
          {"column": "SatConductivity", "distribution": "uniform", "min": 0, "max": 10},
          {"column": "Cohesion", "multiplier": true, "distribution": "uniform", "min": 0.5,
           "max": 2}]})",
      "d.json");
  const auto summary = nlohmann::json::parse(
      SummaryJson(design, TEnsembleSettings{}, {NormalRun(0, 2), NormalRun(1, 3)}, {}, true));
  EXPECT_EQ(summary["parameters"][0]["unit"], "mm/h");
  EXPECT_EQ(summary["parameters"][1]["unit"], "factor");
}

TEST(EnsembleOutputs, RecordsReadBackExactly) {
  TEnsembleRun run = NormalRun(41, 0.1);
  // Very small and many-digit numbers would be changed by a format with fixed decimals or too few
  // digits.
  run.Discharge[0] = 1e-300;
  run.SedimentDischarge[1] = 123456789.123456789;
  const TEnsembleRun back = DecodeRun(EncodeRun(run), 2);
  EXPECT_EQ(back.Index, 41u);
  EXPECT_EQ(back.Values, run.Values);
  EXPECT_EQ(back.RunoffVolume, run.RunoffVolume);
  EXPECT_EQ(back.Times, run.Times);
  EXPECT_EQ(back.Discharge, run.Discharge);
  EXPECT_EQ(back.SedimentDischarge, run.SedimentDischarge);
  // Comparing the encoded texts also covers recorded fields not compared one by one above, such as
  // the peak time.
  EXPECT_EQ(EncodeRun(back), EncodeRun(run));

  TEnsembleRun failed = FailedRun(3);
  failed.Error = "two\tparts\r\nand a line";
  const TEnsembleRun failedBack = DecodeRun(EncodeRun(failed), 2);
  EXPECT_FALSE(failedBack.Normal);
  // Tabs separate the fields of a record, so the tab, the carriage return and the line feed each
  // become a space; hence the two spaces before "and".
  EXPECT_EQ(failedBack.Error, "two parts  and a line");

  for (const std::string& damaged :
       {std::string("x\tNORMALLY"), EncodeRun(run) + "\textra", EncodeRun(run).substr(0, 40),
        std::string("3\tMAYBE"), std::string("1e300\tANOMALY")}) {
    EXPECT_THROW(DecodeRun(damaged, 2), EOrvanteError) << damaged;
  }
  // The count of values comes from the caller, so a record with two must not be read as if it had
  // three.
  EXPECT_THROW(DecodeRun(EncodeRun(run), 3), EOrvanteError) << "one value too few";
}

TEST(EnsembleJournal, KeepsCompleteRecordsAndCutsAWriteCutShort) {
  testing::TempDir dir;
  const auto path = dir / JournalFileName;
  const std::string identity = JournalIdentity(5, 10, R"({"parameters":[]})", "aa", "bb", {});
  {
    TJournalWriter journal(path, identity);
    journal.Append(NormalRun(4, 1));
    journal.Append(FailedRun(7));
    journal.Close();
  }
  std::ofstream(path, std::ios::app | std::ios::binary) << "2\tNORMALLY\t0.5";  // cut short
  TJournalContents contents = ReadJournal(path, identity, 10, 2);
  ASSERT_EQ(contents.Runs.size(), 2u);
  EXPECT_EQ(contents.Runs[0].Index, 4u);
  EXPECT_EQ(contents.Runs[1].Error, FailedRun(7).Error);
  {
    // Resuming from CompleteBytes drops the partial record first; otherwise the new record would
    // be joined to its unfinished text.
    TJournalWriter journal(path, contents.CompleteBytes);
    journal.Append(NormalRun(2, 3));
    journal.Close();
  }
  contents = ReadJournal(path, identity, 10, 2);
  ASSERT_EQ(contents.Runs.size(), 3u);
  EXPECT_EQ(contents.Runs[2].RunoffVolume, 30.0);

  const std::string other = JournalIdentity(6, 10, R"({"parameters":[]})", "aa", "bb", {});
  EXPECT_THROW(ReadJournal(path, other, 10, 2), EOrvanteError);
  // The stored index 4 is run 5, outside an ensemble of three, even though the identity matches.
  EXPECT_THROW(ReadJournal(path, identity, 3, 2), EOrvanteError) << "run 5 of 3";
}

TEST(EnsembleJournal, FingerprintFollowsTheBytes) {
  testing::TempDir dir;
  // The temporary stream closes at the end of the statement, so the bytes are on file before they
  // are read. Both files have the same length and differ in one digit.
  std::ofstream(dir / "a.txt", std::ios::binary) << "1 2 3\r\n";
  std::ofstream(dir / "b.txt", std::ios::binary) << "1 2 4\r\n";
  EXPECT_EQ(FileFingerprint(dir / "a.txt").size(), 16u);
  EXPECT_NE(FileFingerprint(dir / "a.txt"), FileFingerprint(dir / "b.txt"));
  EXPECT_EQ(FileFingerprint(dir / "a.txt"), FileFingerprint(dir / "a.txt"));
  EXPECT_THROW(FileFingerprint(dir / "missing.txt"), EInOutError);
}

}  // namespace
}  // namespace orvante
