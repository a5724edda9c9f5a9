// The trapezoidal channel formulas and the bed infiltration, against hand computations.
#include "flow/channel_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"

namespace orvante {
namespace {

// Bottom 1 m, both banks at 45 degrees (slope 1, z = 1): SideSum 2, BankFactor 2 sqrt(2),
// r = 0.5 m.
const TChannelSection Unit{
    .BottomRatio = 0.5, .SideSum = 2.0, .BankFactor = 2.0 * std::sqrt(2.0), .ChanBottom = 1.0};

// Area [m^2] of the section at depth h: b h + SideSum / 2 h^2.
double AreaAt(const TChannelSection& c, double h) {
  return c.SideSum * c.BottomRatio * h + c.SideSum / 2.0 * h * h;
}

TEST(ChannelSection, GivesDepthWidthPerimeterAndDischargeOfTheArea) {
  // At h = 0.5 m: A = 0.5 + 0.25 = 0.75 m^2, S = sqrt(0.25 + 0.75) = 1, T = 1 + 2 x 0.5 = 2 m,
  // P = 1 + 2 x 0.5 sqrt(2) = 2.414214 m, Q = 2 x 0.75^1.5 / P^0.5 = 1.299038 / 1.553774
  // = 0.836053 m^3/s (Alpha 2).
  EXPECT_NEAR(ShiftedDepth(Unit, 0.75), 1.0, 1e-15);
  EXPECT_NEAR(ChannelTopWidth(Unit, 0.75), 2.0, 1e-15);
  EXPECT_NEAR(WettedPerimeter(Unit, 0.75), 1.0 + std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(ChannelDischarge(Unit, 2.0, 1.5, 0.75), 0.836053, 1e-6);
  // A dry section: the bottom alone.
  EXPECT_EQ(ChannelTopWidth(Unit, 0.0), 1.0);
  EXPECT_EQ(WettedPerimeter(Unit, 0.0), 1.0);
}

TEST(ChannelSection, AnAreaBelowZeroByRoundOffIsDryAndAReallyNegativeOneIsAnError) {
  // -1e-12 m^2 is what subtracting nearly equal areas leaves of a dry node: the dry section.
  EXPECT_EQ(ChannelDischarge(Unit, 2.0, 1.5, -1e-12), 0.0);
  EXPECT_EQ(Celerity(Unit, 2.0, 1.5, -1e-12), 0.0);
  EXPECT_EQ(WettedPerimeter(Unit, -1e-12), 1.0);
  // -1e-6 m^2 is a real fault: the 1.5 power of a negative area stays an error.
  EXPECT_THROW(ChannelDischarge(Unit, 2.0, 1.5, -1e-6), EInvalidOp);
}

TEST(ChannelSection, CelerityIsTheDerivativeOfTheDischarge) {
  // Central difference of Q(A) with step 1e-6 m^2: error O(1e-12), tolerance 1e-8 relative.
  for (const double A : {1e-4, 0.01, 0.75, 20.0}) {
    const double d = 1e-6 * A;
    const double numeric =
        (ChannelDischarge(Unit, 2.0, 1.5, A + d) - ChannelDischarge(Unit, 2.0, 1.5, A - d)) /
        (2.0 * d);
    EXPECT_NEAR(Celerity(Unit, 2.0, 1.5, A), numeric, 1e-7 * numeric) << "A = " << A;
  }
}

TEST(ChannelSection, WettedFractionReachesOneAtFifteenHundredthsOfTheRootOfTheBottom) {
  // Bottom 4 m: the whole perimeter infiltrates from h = 0.15 x sqrt(4) = 0.3 m on.
  const TChannelSection c{
      .BottomRatio = 2.0, .SideSum = 2.0, .BankFactor = 2.0 * std::sqrt(2.0), .ChanBottom = 4.0};
  EXPECT_EQ(WettedFraction(c, 0.0), 0.0);
  EXPECT_NEAR(WettedFraction(c, AreaAt(c, 0.15)), 0.5, 1e-12);
  EXPECT_NEAR(WettedFraction(c, AreaAt(c, 0.3)), 1.0, 1e-12);
  EXPECT_EQ(WettedFraction(c, AreaAt(c, 0.31)), 1.0);
  EXPECT_EQ(WettedFraction(c, AreaAt(c, 3.0)), 1.0);
  EXPECT_NEAR(InfiltratingPerimeter(c, AreaAt(c, 0.15)), 0.5 * (4.0 + 0.15 * 2.0 * std::sqrt(2.0)),
              1e-12);
}

TEST(ChannelSection, TriangularAreaCarriesItsDischarge) {
  // No bottom: Q(A) = Alpha A^1.5 / P^0.5 with P = BankFactor sqrt(2 A / SideSum).
  const TChannelSection v{
      .BottomRatio = 0.0, .SideSum = 2.0, .BankFactor = 2.0 * std::sqrt(2.0), .ChanBottom = 0.0};
  for (const double Q : {1e-4, 0.05, 3.0}) {
    const double A = TriangularArea(v.BankFactor, v.SideSum, 2.0, 1.5, Q);
    EXPECT_NEAR(ChannelDischarge(v, 2.0, 1.5, A), Q, 1e-12 * Q) << "Q = " << Q;
  }
}

TEST(ChannelInfiltration, WithoutStorageSuctionFactorLeavesTheDepthAsItWas) {
  double F = 1e-10;
  EXPECT_TRUE(ChannelInfiltration(1e-10, F, 60.0, 1e-5, 0.0));
  EXPECT_EQ(F, 1e-10);
  F = 0.25;
  EXPECT_TRUE(ChannelInfiltration(1e-10, F, 60.0, 1e-5, -0.01));
  EXPECT_EQ(F, 0.25);
}

TEST(ChannelInfiltration, SolvesTheIntegratedCapacityLaw) {
  // K = 1e-5 m/s, B = 0.01 m: the capacity K / (1 - exp(-F/B)) exceeds K, so more than K dt
  // enters; the result satisfies F + B exp(-F/B) = F_old + B exp(-F_old/B) + K dt. The
  // iteration stops on a relative step of 5e-4 after quadratic convergence, so the residual
  // is below 1e-9 m.
  const double K = 1e-5, B = 0.01, dt = 60.0;
  for (const double Fold : {1e-10, 0.002, 0.05}) {
    double F = -1.0;
    ASSERT_TRUE(ChannelInfiltration(Fold, F, dt, K, B));
    EXPECT_GT(F - Fold, K * dt);
    EXPECT_NEAR(F + B * std::exp(-F / B), Fold + B * std::exp(-Fold / B) + K * dt, 1e-9)
        << "F_old = " << Fold;
  }
  // Deep in the soil (F >> B) the rate is K: F - F_old = K dt to 1e-6 relative.
  double F = 0.0;
  ASSERT_TRUE(ChannelInfiltration(1.0, F, dt, K, B));
  EXPECT_NEAR(F - 1.0, K * dt, 1e-6 * K * dt);
}

}  // namespace
}  // namespace orvante
