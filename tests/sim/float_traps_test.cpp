// Floating-point traps of a run: the first arithmetic fault is reported where it happens, with
// nothing computed after it; a fault inside a C library routine is still reported; the calling
// thread gets its floating-point state back after the run; every thread has its own traps.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <functional>
#include <thread>

#include "data/readers.h"
#include "sim/model_run.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::ReadLines;
using testing::RecordingSimulation;
using testing::TempDir;

// The bundled example, optionally edited before the run.
struct Example {
  std::unique_ptr<TCatchment> Catchment = std::make_unique<TCatchment>();
  std::unique_ptr<TEvent> Event = std::make_unique<TEvent>();
  explicit Example(const std::function<void(TCatchment&)>& edit = {}) {
    ReadCatchment(*Catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
    ReadRainfall(*Event, ORVANTE_SOURCE_DIR "/examples/stress/rainfall.txt");
    if (edit) edit(*Catchment);
  }
  TRunResult Run(const TRunOptions& options = {}) const {
    return RunModel(*Catchment, *Event, options);
  }
};

// Plane 2 with a flow-law n of 0 in its rills: its Alpha divides by zero before its rill geometry
// is written to the log.
void ZeroRillManning(TCatchment& c) {
  c.Arr_elements[1].ManningRill = 0.0;
}
// Channel 4 with a vertical first bank (side slope 0): its bank factor divides by zero.
void ZeroSideSlope(TCatchment& c) {
  c.Arr_elements[3].SideSlope1 = 0.0;
}

// The masks of the three error exceptions in the SSE unit and in the x87 unit.
struct TMasks {
  unsigned Sse = 0;
  int X87Enabled = 0;
  bool operator==(const TMasks&) const = default;
};
TMasks CurrentMasks() {
  return {_mm_getcsr() & 0x1f80u, fegetexcept()};
}

class FloatTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FloatTrapsBuilt) GTEST_SKIP() << "this build tests the status flags instead";
  }
};

TEST_F(FloatTraps, TheFirstFaultOfARunIsReportedAndNothingComputedAfterIt) {
  const struct {
    void (*edit)(TCatchment&);
    const char* trace;
    const char* computedAfter;  // a log text of what comes after the fault, or null
  } cases[] = {
      {ZeroRillManning, "ERROR in \"Plane(1)\" procedure", "there is a rill"},
      // Before, the infinity of the bank factor went on to an invalid operation, the error
      // the log reported.
      {ZeroSideSlope, "ERROR in \"Channel(3)\" procedure", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    const TRunResult result = Example(c.edit).Run();
    ASSERT_FALSE(result.Normal);
    ASSERT_GE(result.ErrorLines.size(), 2u);
    EXPECT_EQ(result.ErrorLines[0], c.trace);
    EXPECT_EQ(result.ErrorLines[1], "Floating point division by zero");
    if (c.computedAfter == nullptr) continue;
    EXPECT_TRUE(std::none_of(result.LogLines.begin(), result.LogLines.end(), [&](auto& line) {
      return line.find(c.computedAfter) != std::string::npos;
    }));
  }
}

class GuardedWithTraps : public FloatTraps {
 protected:
  TempDir dir;
  std::unique_ptr<TCatchment> catchment = testing::MakeCatchment(10, 1, {});
  std::unique_ptr<TEvent> event = testing::MakeEvent({{0, 0}, {10, 5}});
  TLogFile log{dir / "logfile.txt"};
  RecordingSimulation sim{*catchment, *event, log};

  // Runs body inside a guard of a run's trap scope; returns the log lines after the header.
  std::vector<std::string> GuardedLines(const std::function<void()>& body) {
    const TFloatTraps traps;
    sim.FloatTraps = TFloatTraps::Current();
    sim.StopFlag = false;
    sim.Guarded("Step(1)", ecUnify, body);
    sim.FloatTraps = nullptr;
    log.Flush();
    const auto lines = ReadLines(dir / "logfile.txt");
    return {lines.begin() + 2, lines.end()};
  }
};

TEST_F(GuardedWithTraps, AnOverflowStopsAtItsInstructionWithTheValuesBeforeIt) {
  sim.H2[1] = 7.0;
  volatile double big = 1e308;
  const auto lines = GuardedLines([&] {
    sim.LogLine("before");
    sim.H2[1] = big * big;
    sim.LogLine("after");
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"before", "ERROR in \"Step(1)\" procedure",
                                             "Floating point overflow",
                                             "Simulation has been terminated."}));
  EXPECT_EQ(sim.H2[1], 7.0);
  EXPECT_EQ(sim.Codes, std::vector<int>{ecUnify});
}

// exp, log and pow are declared not to throw: their faults cannot be unwound from, and are
// raised when the guarded body returns, as the status flags would have told.
TEST_F(GuardedWithTraps, FaultsInsideTheMathLibraryAreReportedWithTheirKind) {
  const struct {
    double (*f)(double);
    double x;
    const char* text;
  } cases[] = {
      {[](double x) { return std::exp(x); }, 1000.0, "Floating point overflow"},
      {[](double x) { return std::log(x); }, 0.0, "Floating point division by zero"},
      {[](double x) { return std::log(x); }, -1.0, "Invalid floating point operation"},
      {[](double x) { return std::pow(x, 0.5); }, -2.0, "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    volatile double x = c.x;
    const auto lines = GuardedLines([&] { sim.H2[2] = c.f(x); });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], c.text);
    EXPECT_TRUE(sim.StopFlag);
  }
  // The traps are armed again after a deferred fault: an error of the engine's own code
  // throws at once.
  volatile double zero = 0.0;
  const auto lines = GuardedLines([&] {
    sim.H2[1] = std::exp(1000.0 * zero + 1000.0);  // deferred overflow, raised on return
  });
  EXPECT_EQ(lines[lines.size() - 2], "Floating point overflow");
  const auto more = GuardedLines([&] {
    sim.H2[1] = 1.0 / zero;
    sim.LogLine("after");
  });
  EXPECT_EQ(more[more.size() - 2], "Floating point division by zero");
  EXPECT_EQ(std::count(more.begin(), more.end(), "after"), 0);
}

TEST_F(FloatTraps, TheCallingThreadGetsItsStateBackAfterARun) {
  const TMasks before = CurrentMasks();
  for (auto edit : {+[](TCatchment&) {}, ZeroRillManning}) {
    const TRunResult result = Example(edit).Run();
    EXPECT_EQ(result.Normal, edit != ZeroRillManning);
    EXPECT_EQ(CurrentMasks(), before);
    EXPECT_EQ(TFloatTraps::Current(), nullptr);
    // Arithmetic of the caller after the run is IEEE arithmetic again.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    std::feclearexcept(FE_ALL_EXCEPT);
  }
}

TEST_F(FloatTraps, ProgressCallbacksRunWithTheCallersArithmetic) {
  TRunOptions options;
  double sum = 0.0;
  options.Progress = [&](int, int) {
    volatile double zero = 0.0;
    sum += 1.0 / zero;  // an infinity of the caller, not an error of the run
  };
  EXPECT_TRUE(Example().Run(options).Normal);
  EXPECT_TRUE(std::isinf(sum));
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(FloatTraps, EveryThreadHasItsOwnTraps) {
  const Example normal;
  const Example faulty(ZeroSideSlope);
  const TRunResult alone = normal.Run();
  TRunResult a, b;
  std::thread first([&] { a = normal.Run(); });
  std::thread second([&] { b = faulty.Run(); });
  first.join();
  second.join();
  EXPECT_TRUE(a.Normal);
  EXPECT_EQ(a.LogLines, alone.LogLines);
  ASSERT_FALSE(b.Normal);
  EXPECT_EQ(b.ErrorLines[1], "Floating point division by zero");
}

}  // namespace
}  // namespace orvante
