// Cross-section geometry against hand-computed values, the choice of section at its
// boundaries, the values a section leaves unwritten, and TrapezoidDepth.
#include "flow/section_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/float_errors.h"

namespace orvante {
namespace {

constexpr double m = 1.5;
constexpr double Unwritten = -7.0;  // marks a value the section must leave as it was

TSectionValues Marked() {
  return {Unwritten, Unwritten, Unwritten, Unwritten, Unwritten};
}

TEST(SectionGeometry, InterrillSheetOfUnitWidthWritesNoKOverA) {
  TSectionValues v = Marked();
  InterrillSection(m, 0.04, v);
  EXPECT_EQ(v.T, 1.0);
  EXPECT_DOUBLE_EQ(v.A, 0.04);
  EXPECT_DOUBLE_EQ(v.K, 0.008);  // 0.04^1.5
  EXPECT_DOUBLE_EQ(v.dK, 0.3);   // 1.5 * 0.04^0.5
  EXPECT_EQ(v.KA, Unwritten);
}

TEST(SectionGeometry, RectangleWritesKOverAOnlyWhenWet) {
  TSectionValues v = Marked();
  RectangleSection(2.0, m, 0.04, v);
  EXPECT_EQ(v.T, 2.0);
  EXPECT_DOUBLE_EQ(v.A, 0.08);
  EXPECT_DOUBLE_EQ(v.K, 0.016);  // 2 * 0.04^1.5
  EXPECT_DOUBLE_EQ(v.dK, 0.6);   // 1.5 * 2 * 0.2
  EXPECT_DOUBLE_EQ(v.KA, 0.2);   // 0.04^0.5

  v = Marked();
  RectangleSection(2.0, m, 0.0, v);
  EXPECT_EQ(v.A, 0.0);
  EXPECT_EQ(v.K, 0.0);
  EXPECT_EQ(v.dK, 0.0);
  EXPECT_EQ(v.KA, Unwritten);
}

TEST(SectionGeometry, TrapezoidalRill) {
  // b = 0.1, z = 1, h = 0.1: s = sqrt(2); T = 0.3; A = (0.1 + 0.3) * 0.1 / 2 = 0.02;
  // P = 0.1 + 0.2 sqrt(2) = 0.3828427; R = 0.0522408; K = R^1.5 P = 0.00457125;
  // dK = (2 s R^1.5 + 1.5 P R^0.5) (T P - 2 A s) / P^2 = 0.0656246 (hand computation, 6 digits).
  TSectionValues v = Marked();
  TrapezoidSection(0.1, 1.0, m, 0.1, v);
  EXPECT_DOUBLE_EQ(v.T, 0.3);
  EXPECT_DOUBLE_EQ(v.A, 0.02);
  EXPECT_NEAR(v.K, 0.00457125, 1e-8);
  EXPECT_NEAR(v.KA, 0.228562, 1e-6);
  EXPECT_NEAR(v.dK, 0.0656246, 1e-7);
}

TEST(SectionGeometry, DryTrapezoidHasZeroKOverA) {
  TSectionValues v = Marked();
  TrapezoidSection(0.1, 1.0, m, 0.0, v);
  EXPECT_EQ(v.A, 0.0);
  EXPECT_EQ(v.KA, 0.0);
}

// Rills with and without bottom width at the smallest subnormal depth 4.9e-324 m, whose area
// (and, without bottom, squared perimeter) underflow to 0: dry values (T = b, A = K = dK =
// K/A = 0) instead of 0 / 0 in the derivative.
TEST(SectionGeometry, ATrapezoidWhoseAreaUnderflowsIsDry) {
  for (const double b : {0.0, 0.1}) {
    for (const double h : {4.9e-324, 1e-323}) {
      TSectionValues v = Marked();
      TrapezoidSection(b, 1.0, m, h, v);
      EXPECT_EQ(v.A, 0.0) << b << " " << h;
      EXPECT_EQ(v.K, 0.0);
      EXPECT_EQ(v.dK, 0.0);
      EXPECT_EQ(v.KA, 0.0);
      EXPECT_NEAR(v.T, b, 1e-300);
    }
  }
}

// A rill of bottom 0.125 m, banks z = 0.5 and depth 0.25 m every 1 m (Width 2, 2 rills):
// full width Tf = 0.375, strips Wh = (1 - 0.375) / 2 = 0.3125 on each side, cross slope 0.5.
// The water reaches the edge of the strips at d = Si Wh = 0.15625, h = 0.40625 (all exact
// in binary).
TNodeSection OvertoppingRill() {
  return {.InterrillWidth = 0.625,
          .RillBottomWidth = 0.125,
          .RillDepth = 0.25,
          .RillSideSlope = 0.5,
          .InterrillSlope = 0.5,
          .Width = 2.0,
          .RillCount = 2.0};
}

TEST(SectionGeometry, OvertoppedRillAtTheEdgeOfTheStripsUsesTheWedgeFormula) {
  // e = d / Si = 0.3125 = Wh: wedge. Ar = (0.375 + 0.125) * 0.25 / 2 + 0.15625 * 0.375 =
  // 0.12109375; As = d e = 0.048828125; ds = d / 2 = 0.078125; Pr = 0.125 + 2 h sqrt(1.25);
  // K = (Ar/Pr)^1.5 Pr + 2 e ds^1.5 = 0.0414530 + 0.0136471.
  TSectionValues v = Marked();
  NodeSection(OvertoppingRill(), true, m, 0.40625, v);
  EXPECT_DOUBLE_EQ(v.T, 1.0);  // Tf + 2 e
  EXPECT_DOUBLE_EQ(v.A, 0.169921875);
  EXPECT_NEAR(v.K, 0.0551001, 1e-7);
  EXPECT_NEAR(v.KA, 0.342315, 1e-6);  // Kr / Ar, the rill alone
  EXPECT_NEAR(v.dK, 0.748990, 1e-6);
}

TEST(SectionGeometry, OvertoppedRillBeyondTheStripsUsesTheFullStripFormulaAndJumps) {
  // Just above the edge: As = (d + h - Si Wh) Wh / 2 = (0.15625 + 0.40625 - 0.15625) *
  // 0.15625 = 0.0634766 instead of 0.0488281: the area jumps by 0.0146 as the formulas stand.
  const double h = 0.40625 + std::ldexp(1.0, -20);
  TSectionValues v = Marked();
  NodeSection(OvertoppingRill(), true, m, h, v);
  EXPECT_DOUBLE_EQ(v.T, 1.0);  // Tf + 2 Wh
  EXPECT_NEAR(v.A, 0.12109411 + 0.06347686, 1e-8);
  EXPECT_NEAR(v.K, 0.0986698, 1e-7);
  EXPECT_NEAR(v.dK, 0.953152, 1e-6);
}

TEST(SectionGeometry, OvertoppedRillWritesTheDerivativeOnlyWhenAsked) {
  TSectionValues v = Marked();
  NodeSection(OvertoppingRill(), false, m, 0.3, v);
  EXPECT_EQ(v.dK, Unwritten);
  EXPECT_NE(v.K, Unwritten);
}

TEST(SectionGeometry, RillFullToTheRimIsATrapezoidAndJoinsTheOvertoppedRill) {
  TNodeSection s = OvertoppingRill();
  TSectionValues atRim = Marked();
  NodeSection(s, true, m, s.RillDepth, atRim);
  TSectionValues trapezoid = Marked();
  TrapezoidSection(s.RillBottomWidth, s.RillSideSlope, m, s.RillDepth, trapezoid);
  EXPECT_EQ(atRim.A, trapezoid.A);
  EXPECT_EQ(atRim.dK, trapezoid.dK);
  // A micrometre above the rim the overtopped section continues the trapezoid.
  TSectionValues above = Marked();
  NodeSection(s, true, m, s.RillDepth + 1e-6, above);
  EXPECT_NEAR(above.A, trapezoid.A, 1e-6);
  EXPECT_NEAR(above.K, trapezoid.K, 1e-6);
  EXPECT_NEAR(above.T, trapezoid.T, 1e-5);  // Tf + 2 d / Si: 0.375 + 4e-6
}

TEST(SectionGeometry, RillDepthOf1e5OrLessMeansARectangleOfTheInterrillWidth) {
  TNodeSection s = OvertoppingRill();
  s.RillDepth = 1e-5;
  TSectionValues v = Marked();
  NodeSection(s, true, m, 0.04, v);
  EXPECT_EQ(v.T, 0.625);
  EXPECT_DOUBLE_EQ(v.A, 0.625 * 0.04);

  s.RillDepth = 2e-5;  // a rill, overtopped at 0.04 m
  v = Marked();
  NodeSection(s, true, m, 0.04, v);
  EXPECT_GT(v.T, 0.125);
  EXPECT_NE(v.A, 0.625 * 0.04);
}

TEST(TrapezoidDepth, InvertsTheTrapezoidArea) {
  // (sqrt(4 * 1 * 0.02 + 0.01) - 0.1) / 2 / 1 = (0.3 - 0.1) / 2 = 0.1
  EXPECT_DOUBLE_EQ(TrapezoidDepth(0.1, 1.0, 0.02), 0.1);
  TSectionValues v;
  TrapezoidSection(0.3, 0.7, m, 0.123, v);
  EXPECT_DOUBLE_EQ(TrapezoidDepth(0.3, 0.7, v.A), 0.123);
  EXPECT_EQ(TrapezoidDepth(0.1, 1.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(TrapezoidDepth(0.2, 0.0, 0.01), 0.05);  // a rectangle: A / b
  EXPECT_EQ(TrapezoidDepth(0.1, 1.0, -0.5), 0.0);
}

TEST(TrapezoidDepth, VerticalBanksGiveTheRectangleDepthWithoutAFloatingPointError) {
  EXPECT_DOUBLE_EQ(WithFloatChecks([] { return TrapezoidDepth(0.1, 0.0, 0.02); }), 0.2);
}

}  // namespace
}  // namespace orvante
