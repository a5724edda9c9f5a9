// Root finding for the implicit solvers: Iterate solves one scalar equation F(X) = 0 for a
// non-negative flow depth [m] or flow area [m^2] by Newton's method with safeguards (negative
// trial values pulled back towards zero, trial values above an upper limit capped at 0.9 of
// it, a change of the derivative's sign treated as a failure), and hands over to Bisection
// from the 15th iteration on when the iterates jump across the root.
//
// Surprising but deliberate:
// - the first Newton step is taken without any test, so one step is always taken and a zero
//   derivative at the initial value is a floating-point division error for the caller;
// - after a converged step X holds the updated value while F and Derf belong to the point
//   before the update;
// - the bracket handed to Bisection lags the sign test by one iterate: it runs from the
//   previous Newton value (before any pull-back or cap) to the new one;
// - LastObjectiveName survives between calls, so an error in the first evaluation of a
//   bisection is traced with the objective evaluated last before it.
#include <cmath>
#include <string>

#include "base/number_format.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"

namespace orvante {

namespace {
constexpr double BisectionTolerance = 1e-8;  // bracket width at which Bisection stops
constexpr int BisectionLimit = 40;           // halvings counted beyond the first
constexpr int BracketTestFrom = 15;          // first iteration with the bracket test
constexpr int TrialLimit = 6;                // negative or capped trial values in a row
}  // namespace

bool TSimulationOrvante2007::EvaluateObjective(TFct FCT, double X, double& F, double& Derf,
                                               const char*& Name, const char* const& traceName) {
  Guarded(
      [&] {
        return std::string(traceName) + "(" + TraceNumbers({X, F, Derf});
      },
      1023, orvante2007messages::simulationterminatedmessage,
      [&] { (this->*FCT)(X, F, Derf, Name); });
  return !StopFlag;
}

void TSimulationOrvante2007::Iterate(double& X, double& F, double& Derf, TFct FCT, double X0,
                                     double Tol, int MaxIt, int& IER, double XMax) {
  IER = 0;
  int NegCount = 0;
  int BigCount = 0;
  const char* Name = "";

  X = X0;
  if (!EvaluateObjective(FCT, X, F, Derf, Name, Name)) return;

  double Xp = X0;
  double Fp = F;
  double Step = F / Derf;
  X = X - Step;
  const bool NegDeriv0 = Derf < 0.0;

  for (int I = 1; I <= MaxIt; ++I) {
    if (std::fabs(F) < Tol) return;
    if (std::fabs(Derf) < Tol) {
      IER = 2;
      return;
    }
    if (X < 0.0) {
      ++NegCount;
      if (NegCount >= TrialLimit) {
        if (X < -1e-5) {
          LogLine("");
          LogLine(" Iter limit for negative X in subroutine ITER reached, call for assistance");
        }
        IER = 3;
        return;
      }
      // Back towards zero: the abscissa of the last evaluation divided by NegCount + 1.
      X = (X + Step) / (NegCount + 1);
    } else {
      NegCount = 0;
      if (X > XMax) {
        ++BigCount;
        X = 0.9 * XMax;
        if (BigCount >= TrialLimit) {
          IER = 4;
          return;
        }
      } else {
        BigCount = 0;
      }
    }

    if (!EvaluateObjective(FCT, X, F, Derf, Name, Name)) return;

    if ((Derf < 0.0) != NegDeriv0) {
      LogLine("");
      LogLine(
          "ITER/ERROR: Change of sign in the objective function implies a multiple solution -  "
          "check geometry");
      IER = 3;
      return;
    }

    Step = F / Derf;
    X = X - Step;
    if (std::fabs(F) < Tol) return;

    if (I >= BracketTestFrom) {
      if (F * Fp > 0.0) {
        LogLine("");
        LogLine("USE STOPPING CRITERIA OF WALRUS (RELATIVE) REDUCE BY FACTOR OF 5");
        LogLine(" I=" + FormatInteger(I) + " F=" + FormatScientific(F, 3, 2) +
                " X=" + FormatScientific(X, 3, 2) + " Derf=" + FormatScientific(Derf, 3, 2));
        LogLine("");
      } else {
        // The residual changed sign: bisect between the previous and the new Newton value.
        const bool newIsLower = !(Xp < X);
        const double XL = newIsLower ? X : Xp;
        const double XR = newIsLower ? Xp : X;
        double Root = 0.0;
        double FRoot = 0.0;
        Guarded(
            [&] {
              return "Bisection(" + TraceNumbers({XL, XR}) + "," +
                     (newIsLower ? "FCT," : "FCT:TFCT,") +
                     TraceNumbers({BisectionTolerance, Root, FRoot}) + ")";
            },
            1016, orvante2007messages::simulationterminatedmessage,
            [&] { Bisection(XL, XR, FCT, BisectionTolerance, Root, FRoot); });
        if (StopFlag) return;
        X = Root;
        F = FRoot;
        return;
      }
    }

    Xp = X;
    Fp = F;
  }
  IER = 1;
}

void TSimulationOrvante2007::Bisection(double XL, double XR, TFct FCT, double Tol, double& Root,
                                       double& FRoot) {
  int Count = 0;
  double XM = XL + (XR - XL) / 2.0;
  double FL = 0.0;
  double FR = 0.0;
  double FM = 0.0;
  double Derf = 0.0;  // not used: bisection needs the residuals only
  const char* Name = "";
  // One guarded evaluation; the objective's name is kept for the traces of later ones.
  const auto evaluate = [&](double X, double& F) {
    if (!EvaluateObjective(FCT, X, F, Derf, Name, LastObjectiveName)) return false;
    LastObjectiveName = Name;
    return true;
  };

  if (!evaluate(XL, FL)) return;
  if (!evaluate(XR, FR)) return;
  if (!evaluate(XM, FM)) return;
  for (;;) {
    if (FM * FL < 0.0) {
      XR = XM;
    } else {
      XL = XM;
      FL = FM;
    }
    XM = XL + (XR - XL) / 2.0;
    if (!evaluate(XM, FM)) return;
    if (std::fabs(XR - XL) < Tol) {
      Root = XM;
      FRoot = FM;
      return;
    }
    ++Count;
    if (Count > BisectionLimit) {
      DetectedError(orvante2007messages::bisectionerrormessage, 4018,
                    orvante2007messages::applicationterminated,
                    orvante2007messages::generalerrormessage);
      return;
    }
  }
}

}  // namespace orvante
