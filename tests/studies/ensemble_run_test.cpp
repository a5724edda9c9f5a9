// Members of an ensemble on the engine: the rank sensitivities recover a known order, runs
// that fail are recorded and the others complete, and a stop request records nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "ensemble_fixture.h"
#include "studies/ensemble_outputs.h"

namespace orvante {
namespace {

using testing::TSmallEnsemble;

TEST(EnsembleRun, RankCorrelationsRecoverConductivityOverErodibilityForRunoff) {
  const TSmallEnsemble ensemble(testing::ConductivityErodibilityDesign(), 16, 21);
  const std::vector<TEnsembleRun> runs = ensemble.RunAll(1);
  for (const TEnsembleRun& run : runs) ASSERT_TRUE(run.Normal) << run.Index << ": " << run.Error;
  const std::vector<TSensitivity> sensitivity = ComputeSensitivity(ensemble.Design, runs);
  ASSERT_EQ(sensitivity.size(), 6u);
  // Runoff volume first: conductivity leads, with a strong negative rank correlation (more
  // infiltration, less runoff); erodibility hardly matters.
  EXPECT_EQ(sensitivity[0].Output, TEnsembleOutput::RunoffVolume);
  EXPECT_EQ(ensemble.Design.Parameters[sensitivity[0].Parameter].Label, "SatConductivity");
  EXPECT_LT(*sensitivity[0].Spearman, -0.9);
  EXPECT_LT(std::fabs(*sensitivity[1].Spearman), 0.5);
  // Peak discharge: the same order.
  EXPECT_EQ(ensemble.Design.Parameters[sensitivity[2].Parameter].Label, "SatConductivity");
}

TEST(EnsembleRun, FailingRunsAreRecordedAndTheOthersComplete) {
  const TSmallEnsemble ensemble(testing::PartlyFailingDesign(), 12, 3);
  const std::vector<TEnsembleRun> runs = ensemble.RunAll(1);
  std::size_t anomalies = 0;
  for (const TEnsembleRun& run : runs) {
    if (run.Values[1] < 0.0) {
      EXPECT_FALSE(run.Normal) << "run " << run.Index << " with a negative roughness";
    }
    if (run.Normal) {
      EXPECT_FALSE(run.Times.empty());
      EXPECT_EQ(run.Times.size(), run.Discharge.size());
      EXPECT_TRUE(run.Error.empty());
    } else {
      ++anomalies;
      EXPECT_FALSE(run.Error.empty());
      EXPECT_TRUE(run.Times.empty());
      EXPECT_EQ(run.RunoffVolume, 0.0);
    }
  }
  EXPECT_GT(anomalies, 0u);
  EXPECT_LT(anomalies, runs.size());
  EXPECT_FALSE(ComputeBands(runs).empty());
}

TEST(EnsembleRun, StopRequestEndsTheMembersWithoutRecords) {
  TSmallEnsemble ensemble(testing::ConductivityErodibilityDesign(), 4, 1);
  std::atomic<bool> stop{true};
  ensemble.Setup.StopRequested = &stop;
  EXPECT_FALSE(RunMember(ensemble.Setup, 0));
  int recorded = 0;
  RunMembers(ensemble.Setup, {0, 1, 2, 3}, 2, [&](TEnsembleRun&&) { ++recorded; });
  EXPECT_EQ(recorded, 0);
}

TEST(EnsembleRun, RunFoldersAreNumberedWithTheWidthOfTheLargest) {
  EXPECT_EQ(RunFolderName(0, 9), "run-1");
  EXPECT_EQ(RunFolderName(41, 1000), "run-0042");
  EXPECT_EQ(RunFolderName(999, 1000), "run-1000");
}

}  // namespace
}  // namespace orvante
