// The simulation's use of the root finder (flow/root_finder.h): Iterate solves one scalar
// equation F(X) = 0 of the flow solvers for a non-negative flow depth [m] or flow area [m^2]
// with the safeguarded Newton search, every objective evaluation inside the handler
// convention, and bisects in its own handler when the search ends with a bracket. It hands
// the finder's status on to the solvers and writes the log lines that go with it: the notice
// of a negative trial value further than 1e-5 below zero, the change of sign of the
// derivative, and the stopping-criteria notice of iterations that keep the residual's sign.
//
// Surprising but deliberate: LastObjectiveName survives between calls, so an error in the
// first evaluation of a bisection is traced with the objective evaluated last before it.
#include <cmath>
#include <string>

#include "base/number_format.h"
#include "flow/root_finder.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"

namespace orvante {

namespace {
constexpr double BisectionTolerance = 1e-8;    // bracket width at which Bisection stops
constexpr int BisectionLimit = 40;             // halvings counted beyond the first
constexpr double NegativeNoticeDepth = -1e-5;  // a last negative trial below it is logged
}  // namespace

bool TSimulationOrvante2007::EvaluateObjective(TFct FCT, double X, double& F, double& Derf,
                                               const char*& Name, const char* const& traceName) {
  ++ObjectiveEvaluations;
  Guarded(
      [&] {
        return std::string(traceName) + "(" + TraceNumbers({X, F, Derf});
      },
      ecObjective, [&] { (this->*FCT)(X, F, Derf, Name); });
  return !StopFlag;
}

TRootStatus TSimulationOrvante2007::Iterate(double& X, double& F, double& Derf, TFct FCT, double X0,
                                            double Tol, int MaxIt, double XMax) {
  const char* Name = "";
  const auto objective = [&](double x, double& f, double& derf) {
    return EvaluateObjective(FCT, x, f, derf, Name, Name);
  };
  const auto notice = [this](int i, double f, double x, double derf) {
    LogLine("");
    LogLine("USE STOPPING CRITERIA OF WALRUS (RELATIVE) REDUCE BY FACTOR OF 5");
    LogLine(" I=" + FormatInteger(i) + " F=" + FormatScientific(f, 3, 2) +
            " X=" + FormatScientific(x, 3, 2) + " Derf=" + FormatScientific(derf, 3, 2));
    LogLine("");
  };
  const TNewtonSettings settings{.Tolerance = Tol, .MaxIterations = MaxIt, .UpperLimit = XMax};
  const TRootResult r = NewtonRoot(objective, X0, settings, notice);
  X = r.X;
  F = r.F;
  Derf = r.Derf;

  switch (r.Status) {
    case TRootStatus::Converged:
    case TRootStatus::Abandoned:  // the run has stopped; the caller tests StopFlag
    case TRootStatus::IterationLimit:
    case TRootStatus::FlatDerivative:
    case TRootStatus::AboveUpperLimit:
      return r.Status;
    case TRootStatus::NegativeTrials:
      if (X < NegativeNoticeDepth) {
        LogLine("");
        LogLine(" Iter limit for negative X in subroutine ITER reached, call for assistance");
      }
      return r.Status;
    case TRootStatus::DerivativeSignChange:
      LogLine("");
      LogLine(
          "ITER/ERROR: Change of sign in the objective function implies a multiple solution -  "
          "check geometry");
      return r.Status;
    case TRootStatus::Bracketed:
      break;
  }

  // The residual changed sign: bisect between the previous and the new Newton value.
  const double XL = r.BracketLow;
  const double XR = r.BracketHigh;
  double Root = 0.0;
  double FRoot = 0.0;
  Guarded(
      [&] {
        return "Bisection(" + TraceNumbers({XL, XR}) + "," + (r.NewIsLower ? "FCT," : "FCT:TFCT,") +
               TraceNumbers({BisectionTolerance, Root, FRoot}) + ")";
      },
      ecIterate, [&] { Bisection(XL, XR, FCT, BisectionTolerance, Root, FRoot); });
  if (StopFlag) return TRootStatus::Abandoned;
  X = Root;
  F = FRoot;
  return TRootStatus::Converged;
}

int TSimulationOrvante2007::IterationCode(TRootStatus status) {
  switch (status) {
    case TRootStatus::IterationLimit:
      return 1;
    case TRootStatus::FlatDerivative:
      return 2;
    case TRootStatus::NegativeTrials:
    case TRootStatus::DerivativeSignChange:
      return 3;
    case TRootStatus::AboveUpperLimit:
      return 4;
    default:
      return 0;
  }
}

void TSimulationOrvante2007::Bisection(double XL, double XR, TFct FCT, double Tol, double& Root,
                                       double& FRoot) {
  const char* Name = "";
  // One guarded evaluation; the objective's name is kept for the traces of later ones.
  const auto objective = [&](double X, double& F, double& Derf) {
    if (!EvaluateObjective(FCT, X, F, Derf, Name, LastObjectiveName)) return false;
    LastObjectiveName = Name;
    return true;
  };
  if (BisectRoot(objective, XL, XR, Tol, BisectionLimit, Root, FRoot) ==
      TRootStatus::IterationLimit) {
    Report(ecBisectionLimit);
  }
}

}  // namespace orvante
