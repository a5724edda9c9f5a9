// The thread pool: every index once whatever the thread count, bodies really overlap, and the
// exception of the lowest failing index reaches the caller after all threads are joined.
#include "studies/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvante {
namespace {

TEST(ParallelFor, EveryIndexRunsOnceWhateverTheThreadCount) {
  struct TCase {
    std::size_t Count;
    int Threads;
  };
  for (const TCase c : {TCase{0, 4}, TCase{1, 1}, TCase{1, 8}, TCase{7, 2}, TCase{1000, 3},
                        TCase{5, 0}, TCase{5, -2}}) {
    std::vector<std::atomic<int>> calls(c.Count);
    ParallelFor(c.Count, c.Threads, [&](std::size_t index) { calls[index].fetch_add(1); });
    for (std::size_t i = 0; i < c.Count; ++i) {
      EXPECT_EQ(calls[i].load(), 1) << "index " << i << " of " << c.Count << " on " << c.Threads;
    }
  }
}

TEST(ParallelFor, TwoThreadsRunTwoBodiesAtOnce) {
  // Each body waits (at most 10 s) for the other to arrive: only possible when they overlap.
  std::atomic<int> arrived{0};
  std::atomic<int> metOther{0};
  ParallelFor(2, 2, [&](std::size_t) {
    arrived.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived.load() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    if (arrived.load() == 2) metOther.fetch_add(1);
  });
  EXPECT_EQ(metOther.load(), 2);
}

TEST(ParallelFor, LowestFailingIndexIsRaisedAfterTheOthersFinish) {
  for (int threads : {1, 2, 4}) {
    std::atomic<int> running{0};
    std::atomic<int> runningAtEnd{-1};
    try {
      ParallelFor(200, threads, [&](std::size_t index) {
        running.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(index % 3 * 100));
        running.fetch_sub(1);
        if (index == 37 || index == 41 || index == 150) {
          throw std::runtime_error("body " + std::to_string(index));
        }
      });
      ADD_FAILURE() << "no exception on " << threads << " threads";
    } catch (const std::runtime_error& error) {
      runningAtEnd = running.load();
      EXPECT_STREQ(error.what(), "body 37") << threads << " threads";
    }
    EXPECT_EQ(runningAtEnd.load(), 0) << "a body still ran when the exception arrived";
  }
}

TEST(ParallelFor, DefaultThreadCountIsPositive) {
  EXPECT_GE(DefaultThreadCount(), 1);
}

}  // namespace
}  // namespace orvante
