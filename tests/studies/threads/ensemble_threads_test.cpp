// Members of an ensemble on several threads at once give, record for record, what they give
// one after the other. This program is also built under ThreadSanitizer (`make tsan`), which
// proves that the runs share no mutable state.
#include <gtest/gtest.h>

#include "ensemble_fixture.h"

namespace orvante {
namespace {

TEST(EnsembleThreads, ThreeThreadsGiveTheRecordsOfOne) {
  const testing::TSmallEnsemble ensemble(testing::PartlyFailingDesign(), 6, 17);
  const std::vector<TEnsembleRun> alone = ensemble.RunAll(1);
  const std::vector<TEnsembleRun> together = ensemble.RunAll(3);
  ASSERT_EQ(alone.size(), together.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(EncodeRun(together[i]), EncodeRun(alone[i])) << "run " << i;
  }
}

}  // namespace
}  // namespace orvante
