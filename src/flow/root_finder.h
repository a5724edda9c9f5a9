// Scalar root finding that knows nothing of the model: Newton's method with safeguards and a
// bisection fallback over an objective the caller supplies, in the manner of the classic
// findroot routines of hydraulic engines. The caller owns every message and decides what a
// status means; these functions write no log, raise nothing and allocate nothing.
//
// The objective is a callable bool(double X, double& F, double& Derf): for the trial value X
// it writes the residual F and its derivative Derf = dF/dX, and returns false when the search
// must be abandoned (its evaluation failed and the caller has stopped). Whatever context it
// needs (state of a simulation, coefficients of a test) it carries itself.
//
// The safeguarded Newton search looks for a root X >= 0:
// - the first step is taken without any test, so one step is always taken and a zero
//   derivative at the initial value divides by zero (the caller's floating-point rule applies);
// - a trial value below zero is pulled back towards zero (the abscissa of the last evaluation
//   divided by the count of negative values in a row + 1); TrialLimit of them in a row end the
//   search: no root at or above zero;
// - a trial value above UpperLimit is capped at 0.9 of it; TrialLimit of them in a row end it;
// - a change of the derivative's sign ends it (more than one root may exist);
// - from iteration BracketTestFrom on, a residual that changed sign ends the Newton search with
//   a bracket for bisection, from the previous Newton value (before any pull-back or cap) to the
//   new one; a residual that kept its sign is reported to the caller's notice;
// - after a converged step X holds the updated value while F and Derf belong to the point
//   before the update.
#pragma once

#include <cmath>

namespace orvante {

// How a search ended.
enum class TRootStatus {
  Converged,             // |F| below the tolerance (bisection: bracket below the tolerance)
  IterationLimit,        // the iterations allowed are used up
  FlatDerivative,        // |dF/dX| below the tolerance
  NegativeTrials,        // TrialLimit trial values below zero in a row
  DerivativeSignChange,  // dF/dX changed sign
  AboveUpperLimit,       // TrialLimit trial values above UpperLimit in a row
  Bracketed,             // the residual changed sign: bisect [BracketLow, BracketHigh]
  Abandoned,             // the objective returned false
};

struct TNewtonSettings {
  double Tolerance = 1e-8;   // on |F| (converged) and on |dF/dX| (flat)
  int MaxIterations = 100;   // Newton steps after the first
  double UpperLimit = 0.0;   // trial values above it are capped at 0.9 of it
  int TrialLimit = 6;        // negative or capped trial values in a row that end the search
  int BracketTestFrom = 15;  // first iteration with the residual's sign test
};

struct TRootResult {
  TRootStatus Status = TRootStatus::Converged;
  double X = 0.0;           // the last value (see the header comment for a converged step)
  double F = 0.0;           // residual of the last evaluation
  double Derf = 0.0;        // derivative of the last evaluation
  double BracketLow = 0.0;  // Bracketed: the bracket, low end first
  double BracketHigh = 0.0;
  bool NewIsLower = false;  // Bracketed: the new Newton value is the low end
};

// Safeguarded Newton search from X0. notice(iteration, F, X, Derf) is called for every
// iteration from BracketTestFrom on whose residual kept its sign (X after the update).
template <class Objective, class Notice>
TRootResult NewtonRoot(Objective&& objective, double X0, const TNewtonSettings& s,
                       Notice&& notice) {
  TRootResult r;
  double& X = r.X;
  double& F = r.F;
  double& Derf = r.Derf;
  const auto finish = [&r](TRootStatus status) {
    r.Status = status;
    return r;
  };
  int negativeCount = 0;
  int bigCount = 0;

  X = X0;
  if (!objective(X, F, Derf)) return finish(TRootStatus::Abandoned);
  double Xp = X0;
  double Fp = F;
  double step = F / Derf;
  X = X - step;
  const bool negativeDerivative0 = Derf < 0.0;

  for (int i = 1; i <= s.MaxIterations; ++i) {
    if (std::fabs(F) < s.Tolerance) return finish(TRootStatus::Converged);
    if (std::fabs(Derf) < s.Tolerance) return finish(TRootStatus::FlatDerivative);
    if (X < 0.0) {
      ++negativeCount;
      if (negativeCount >= s.TrialLimit) return finish(TRootStatus::NegativeTrials);
      X = (X + step) / (negativeCount + 1);
    } else {
      negativeCount = 0;
      if (X > s.UpperLimit) {
        ++bigCount;
        X = 0.9 * s.UpperLimit;
        if (bigCount >= s.TrialLimit) return finish(TRootStatus::AboveUpperLimit);
      } else {
        bigCount = 0;
      }
    }

    if (!objective(X, F, Derf)) return finish(TRootStatus::Abandoned);
    if ((Derf < 0.0) != negativeDerivative0) return finish(TRootStatus::DerivativeSignChange);

    step = F / Derf;
    X = X - step;
    if (std::fabs(F) < s.Tolerance) return finish(TRootStatus::Converged);

    if (i >= s.BracketTestFrom) {
      if (F * Fp > 0.0) {
        notice(i, F, X, Derf);
      } else {
        r.NewIsLower = !(Xp < X);
        r.BracketLow = r.NewIsLower ? X : Xp;
        r.BracketHigh = r.NewIsLower ? Xp : X;
        return finish(TRootStatus::Bracketed);
      }
    }
    Xp = X;
    Fp = F;
  }
  return finish(TRootStatus::IterationLimit);
}

// Bisection of [XL, XR] (the objective's derivative is not used): halves the bracket towards
// the sign change until it is narrower than tolerance, then Root is the midpoint of the last
// bracket and FRoot its residual. More than halvingLimit halvings after the first end it with
// IterationLimit. The bracket is not checked for a sign change: without one, the search moves
// to the right end.
template <class Objective>
TRootStatus BisectRoot(Objective&& objective, double XL, double XR, double tolerance,
                       int halvingLimit, double& Root, double& FRoot) {
  double Derf = 0.0;
  double FL = 0.0;
  double FR = 0.0;
  double FM = 0.0;
  double XM = XL + (XR - XL) / 2.0;
  if (!objective(XL, FL, Derf)) return TRootStatus::Abandoned;
  if (!objective(XR, FR, Derf)) return TRootStatus::Abandoned;
  if (!objective(XM, FM, Derf)) return TRootStatus::Abandoned;
  for (int count = 0;; ++count) {
    if (FM * FL < 0.0) {
      XR = XM;
    } else {
      XL = XM;
      FL = FM;
    }
    XM = XL + (XR - XL) / 2.0;
    if (!objective(XM, FM, Derf)) return TRootStatus::Abandoned;
    if (std::fabs(XR - XL) < tolerance) {
      Root = XM;
      FRoot = FM;
      return TRootStatus::Converged;
    }
    if (count + 1 > halvingLimit) return TRootStatus::IterationLimit;
  }
}

// Plain Newton iteration from X: at most maxIterations steps X = X - F / Derf, each followed
// by the caller's test converged(step, X) on the new value. No safeguard: the caller's
// objective and test define the admissible range.
template <class Objective, class Converged>
TRootStatus NewtonSteps(Objective&& objective, double& X, int maxIterations,
                        Converged&& converged) {
  for (int i = 1; i <= maxIterations; ++i) {
    double F = 0.0;
    double Derf = 0.0;
    if (!objective(X, F, Derf)) return TRootStatus::Abandoned;
    const double step = F / Derf;
    X = X - step;
    if (converged(step, X)) return TRootStatus::Converged;
  }
  return TRootStatus::IterationLimit;
}

}  // namespace orvante
