// The handler convention: an exception or a floating-point error inside a guarded procedure
// becomes the trace line, the error's text, the termination line, an ErrorHook call and a stop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/errors.h"
#include "support/sim_fixture.h"

namespace orvante {
namespace {

using testing::MakeCatchment;
using testing::MakeEvent;
using testing::ReadLines;
using testing::RecordingSimulation;
using testing::TempDir;

class ErrorConvention : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<TCatchment> catchment = MakeCatchment(10, 1, {});
  std::unique_ptr<TEvent> event = MakeEvent({{0, 0}, {10, 5}});
  TLogFile log{dir / "logfile.txt"};
  std::unique_ptr<RecordingSimulation> sim =
      std::make_unique<RecordingSimulation>(*catchment, *event, log);

  std::vector<std::string> Lines() {
    log.Flush();
    return ReadLines(dir / "logfile.txt");
  }
};

TEST_F(ErrorConvention, LogStartsWithHeaderAndStepCount) {
  EXPECT_EQ(Lines(), (std::vector<std::string>{"--- ORVANTE 2010 -- logfile  ",
                                               " Number of timesteps: 13"}));
}

TEST_F(ErrorConvention, DivisionByZeroInsideAGuardedProcedureStopsTheRun) {
  volatile double zero = 0.0;
  // The result goes into the model's state, as every result of a procedure does.
  const bool completed = sim->Guarded("Plane(2)", 1004, orvante2007messages::applicationterminated,
                                      [&] { sim->H2[1] = 1.0 / zero; });
  EXPECT_FALSE(completed);
  EXPECT_TRUE(sim->StopFlag);
  EXPECT_EQ(sim->Codes, std::vector<int>{1004});
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "ERROR in \"Plane(2)\" procedure");
  EXPECT_EQ(lines[3], "Floating point division by zero");
  EXPECT_EQ(lines[4], "Application terminated\n----------------------");
}

TEST_F(ErrorConvention, ErrorsOfEveryKindAreCaughtWithTheirText) {
  const struct {
    std::function<void()> body;
    const char* text;
  } cases[] = {
      {[] {
         volatile double x = -1.0, r = std::sqrt(x);
         (void)r;
       },
       "Invalid floating point operation"},
      {[] {
         volatile double x = 1e308, r = x * x;
         (void)r;
       },
       "Floating point overflow"},
      {[] {
         TNodeArray<double> a;
         a[201] = 1.0;
       },
       "Range check error: index 201 outside 0..200"},
      {[] { throw EInOutError("disk full"); }, "disk full"},
  };
  for (const auto& c : cases) {
    sim->StopFlag = false;
    EXPECT_FALSE(sim->Guarded("P", 1, orvante2007messages::simulationterminatedmessage, c.body));
    EXPECT_TRUE(sim->StopFlag);
    EXPECT_EQ(Lines().back(), "Simulation has been terminated.");
    EXPECT_EQ(Lines()[Lines().size() - 2], c.text);
  }
}

TEST_F(ErrorConvention, TheTraceNameIsBuiltOnlyOnError) {
  int built = 0;
  auto name = [&] {
    ++built;
    return std::string("Perimeter(3)");
  };
  EXPECT_TRUE(sim->Guarded(name, 1011, orvante2007messages::applicationterminated, [] {}));
  EXPECT_EQ(built, 0);
  EXPECT_FALSE(sim->Guarded(name, 1011, orvante2007messages::applicationterminated,
                            [] { throw EOrvanteError("x"); }));
  EXPECT_EQ(built, 1);
  EXPECT_EQ(sim->Codes, std::vector<int>{1011});
}

TEST_F(ErrorConvention, AnErrorOfTheCallerIsNotSwallowedByANestedHandler) {
  volatile double zero = 0.0;
  bool innerRan = false;
  sim->Guarded("Outer", 1004, orvante2007messages::applicationterminated, [&] {
    volatile double r = 1.0 / zero;  // the outer procedure's own error
    (void)r;
    sim->Guarded("Inner", 1011, orvante2007messages::applicationterminated,
                 [&] { innerRan = true; });
  });
  EXPECT_FALSE(innerRan);
  EXPECT_EQ(sim->Codes, std::vector<int>{1004});
  EXPECT_EQ(Lines()[2], "ERROR in \"Outer\" procedure");
}

TEST_F(ErrorConvention, ANestedErrorStopsAtTheInnerHandler) {
  sim->Guarded("Outer", 1004, orvante2007messages::applicationterminated, [&] {
    sim->Guarded("Inner", 1011, orvante2007messages::applicationterminated,
                 [] { throw EOrvanteError("inner failure"); });
    if (sim->StopFlag) return;
    ADD_FAILURE() << "the outer procedure went on after the stop";
  });
  EXPECT_EQ(sim->Codes, std::vector<int>{1011});
}

TEST_F(ErrorConvention, DetectedErrorsAndWarnings) {
  sim->Warning(FormatMessage(orvante2007messages::contributingelementsmessage, 7), 9004);
  EXPECT_FALSE(sim->StopFlag);
  sim->DetectedError(FormatMessage(orvante2007messages::nopositiverooterrormessage, 3), 4014);
  EXPECT_TRUE(sim->StopFlag);
  EXPECT_EQ(sim->Codes, (std::vector<int>{9004, 4014}));
  const auto lines = Lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"WARNING: Element 7 has a plane and channel(s) at upper end",
                                      "ERROR: No positive root at element No=3",
                                      "Application terminated\n----------------------"}));
}

TEST(Messages, PatternsAreFilledWithAPoint) {
  EXPECT_EQ(FormatMessage(orvante2007messages::defaultslopewarning, 4, 1.4 * 0.05),
            "WARNING: Element 4: Interrill slope toward \t       rills must be greater than "
            "slope along rills.\n\t       Default used: Interrill slope = 1.4*rill slope=0.070");
  EXPECT_EQ(FormatMessage(orvante2007messages::orvanteerrormessage, "InitialiseData"),
            "ERROR in \"InitialiseData\" procedure");
}

}  // namespace
}  // namespace orvante
