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

// Member order matters, since C++ initialises members as declared and destroys them in reverse:
// the log is opened inside dir, and the simulation is built from the catchment, the event and the
// log. Moving sim above any of them would hand it an object that does not exist yet.
class ErrorConvention : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<TCatchment> catchment = MakeCatchment(10, 1, {});
  std::unique_ptr<TEvent> event = MakeEvent({{0, 0}, {10, 5}});
  TLogFile log{dir / "logfile.txt"};
  std::unique_ptr<RecordingSimulation> sim =
      std::make_unique<RecordingSimulation>(*catchment, *event, log);

  // Flushes first because the text is read back from the file, not from the log object. An entry
  // can itself hold a line break, as the two-part termination text does, so an index here counts
  // entries.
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
  // Being volatile, the zero must be read at run time, so the compiler cannot fold the division
  // away and the fault really happens.
  volatile double zero = 0.0;
  // The result goes into the model's state, as every result of a procedure does.
  const bool completed = sim->Guarded("Plane(2)", ecPlane, [&] { sim->H2[1] = 1.0 / zero; });
  EXPECT_FALSE(completed);
  EXPECT_TRUE(sim->StopFlag);
  EXPECT_EQ(sim->Codes, std::vector<int>{1004});
  const auto lines = Lines();
  // Two header entries plus trace, error text and termination: 2 + 3 = 5. A second report of the
  // same fault would make the count larger.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "ERROR in \"Plane(2)\" procedure");
  EXPECT_EQ(lines[3], "Floating point division by zero");
  EXPECT_EQ(lines[4], "Application terminated\n----------------------");
}

TEST_F(ErrorConvention, ErrorsOfEveryKindAreCaughtWithTheirText) {
  // Each body fails in its own way: the root of -1 is invalid, 1e308 * 1e308 is far above the
  // largest double (about 1.8e308), index 201 is one past the last allowed 200, and the last
  // throws directly.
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
    // The simulation and its log are shared by all cases, so the flag is cleared to show that this
    // case sets it again. The log keeps growing, which is why the checks count from its end.
    sim->StopFlag = false;
    EXPECT_FALSE(sim->Guarded("P", ecUnify, c.body));
    EXPECT_TRUE(sim->StopFlag);
    EXPECT_EQ(Lines().back(), "Simulation has been terminated.");
    EXPECT_EQ(Lines()[Lines().size() - 2], c.text);
  }
}

TEST_F(ErrorConvention, TheTraceNameIsBuiltOnlyOnError) {
  int built = 0;
  // The name is passed as a callable, and the counter shows when it is called: not for the empty
  // body, once for the throwing one.
  auto name = [&] {
    ++built;
    return std::string("Perimeter(3)");
  };
  EXPECT_TRUE(sim->Guarded(name, ecPerimeter, [] {}));
  EXPECT_EQ(built, 0);
  EXPECT_FALSE(sim->Guarded(name, ecPerimeter, [] { throw EOrvanteError("x"); }));
  EXPECT_EQ(built, 1);
  EXPECT_EQ(sim->Codes, std::vector<int>{1011});
}

TEST_F(ErrorConvention, AnErrorOfTheCallerIsNotSwallowedByANestedHandler) {
  volatile double zero = 0.0;
  bool innerRan = false;
  sim->Guarded("Outer", ecPlane, [&] {
    // Nothing uses the result, so only the floating-point fault itself can reveal the error. It
    // has to be charged to Outer before Inner's body starts, whether the division throws at once
    // or leaves a status flag behind.
    volatile double r = 1.0 / zero;  // the outer procedure's own error
    (void)r;
    sim->Guarded("Inner", ecPerimeter, [&] { innerRan = true; });
  });
  EXPECT_FALSE(innerRan);
  EXPECT_EQ(sim->Codes, std::vector<int>{1004});
  EXPECT_EQ(Lines()[2], "ERROR in \"Outer\" procedure");
}

TEST_F(ErrorConvention, ANestedErrorStopsAtTheInnerHandler) {
  sim->Guarded("Outer", ecPlane, [&] {
    sim->Guarded("Inner", ecPerimeter, [] { throw EOrvanteError("inner failure"); });
    // The inner guard does not rethrow, so control returns here normally and the caller has to
    // test StopFlag and leave by itself. The single code 1011 checked below shows that Outer adds
    // no report of its own.
    if (sim->StopFlag) return;
    ADD_FAILURE() << "the outer procedure went on after the stop";
  });
  EXPECT_EQ(sim->Codes, std::vector<int>{1011});
}

// Report writes what the code's table entry says: a warning its text and the run goes on; a
// root failure its text, the general notification and no stop (the solver's step ends); a
// detected error its text, the termination line, the notification and the stop; the
// upper-boundary iterations the termination lines and the rule in place of the message.
TEST_F(ErrorConvention, ReportWritesTheTableEntryOfItsCode) {
  struct Case {
    std::function<void(RecordingSimulation&)> report;
    std::vector<std::string> lines;  // after the header
    bool stops;
    std::string notification;
  };
  const std::string ended = "Application terminated\n----------------------";
  const Case cases[] = {
      {[](auto& run) { run.Report(ecUpperPlaneAndChannels, 7); },
       {"WARNING: Element 7 has a plane and channel(s) at upper end"},
       false,
       "WARNING: Element 7 has a plane and channel(s) at upper end"},
      {[](auto& run) { run.Report(ecNoPositiveRoot, 3); },
       {"ERROR: No convergence after 3 iteration steps"},
       false,
       orvante2007messages::generalerrormessage},
      {[](auto& run) { run.Report(ecInvalidIterationCode, 6); },
       {"ERROR: In 'Iteration' procedure, error code IER=6 is too large", ended},
       true,
       "ERROR: In 'Iteration' procedure, error code IER=6 is too large"},
      {[](auto& run) { run.Report(ecExcessRillFill); },
       {orvante2007messages::excessrillfillerrormessage, ended},
       true,
       orvante2007messages::generalerrormessage},
      {[](auto& run) { run.Report(ecUpperBoundaryIterations); },
       {ended, "----------------------"},
       true,
       orvante2007messages::invaliditerationsmessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    // A fresh folder, log and simulation for each case keep its entries, StopFlag and Messages
    // apart from the others; only the catchment and event are shared.
    const TempDir here;
    TLogFile caseLog{here / "logfile.txt"};
    RecordingSimulation run(*catchment, *event, caseLog);
    c.report(run);
    caseLog.Flush();
    const auto lines = ReadLines(here / "logfile.txt");
    // Skips the two header entries, so the comparison covers everything the report wrote and an
    // extra entry fails too.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.lines);
    EXPECT_EQ(run.StopFlag, c.stops);
    EXPECT_EQ(run.Messages, std::vector<std::string>{c.notification});
  }
}

TEST(Messages, PatternsAreFilledWithAPoint) {
  // 1.4 * 0.05 is 0.07, printed with three decimals as 0.070.
  EXPECT_EQ(FormatMessage(orvante2007messages::defaultslopewarning, 4, 1.4 * 0.05),
            "WARNING: Element 4: Interrill slope toward \t       rills must be greater than "
            "slope along rills.\n\t       Default used: Interrill slope = 1.4*rill slope=0.070");
  EXPECT_EQ(FormatMessage(orvante2007messages::orvanteerrormessage, "InitialiseData"),
            "ERROR in \"InitialiseData\" procedure");
}

}  // namespace
}  // namespace orvante
