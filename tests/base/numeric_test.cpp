// Checked arrays, checked integer conversions, Power and the floating-point error flags.
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/checked_array.h"
#include "base/errors.h"
#include "base/float_errors.h"

namespace orvante {
namespace {

TEST(CheckedArray, AccessInsideTheDeclaredRange) {
  TCheckedArray<int, 1, 3> a;
  a[1] = 10;
  a[3] = 30;
  // Nothing assigns a[2], so the sum of 10 + 0 + 30 also shows that a new array starts out zeroed.
  EXPECT_EQ(a[1] + a[2] + a[3], 40);
  TNodeArray<double> nodes;
  nodes[0] = 1.0;
  nodes[200] = 2.0;
  EXPECT_EQ(nodes[200], 2.0);
}

TEST(CheckedArray, AccessOutsideTheRangeIsARangeError) {
  TCheckedArray<int, 1, 3> a;
  EXPECT_THROW(a[0], ERangeError);
  EXPECT_THROW(a[4], ERangeError);
  TCheckedArray<int, 0, 300> rows;
  EXPECT_THROW(rows[301] = 1, ERangeError);
  EXPECT_THROW(rows[-1], ERangeError);
  TNodeArray<double> nodes;
  // The largest long long must be refused as well: index arithmetic may not wrap it round into the
  // range.
  EXPECT_THROW(nodes[std::numeric_limits<long long>::max()], ERangeError);
}

TEST(RunArray, EmptyUntilSizedThenCheckedAgainstItsSize) {
  TStepArray<double> steps;
  // High is one below the lower bound 0 while the array is empty, so the range 0..-1 admits no
  // index at all.
  EXPECT_EQ(steps.High(), -1);
  try {
    steps[0] = 1.0;
    // Reached only when the access above did not throw. The try block is used in place of
    // EXPECT_THROW because the wording of the message is checked too.
    ADD_FAILURE() << "no range error";
  } catch (const ERangeError& error) {
    EXPECT_STREQ(error.what(), "Range check error: index 0 outside 0..-1");
  }
  // The argument is the highest index and not a count: entries 0 to 10 exist afterwards, eleven in
  // all, and 11 is the first one refused.
  steps.Resize(10);
  steps[10] = 2.5;
  EXPECT_EQ(steps[0], 0.0);
  try {
    steps[11] = 1.0;
    ADD_FAILURE() << "no range error";
  } catch (const ERangeError& error) {
    EXPECT_STREQ(error.what(), "Range check error: index 11 outside 0..10");
  }
  // The second template argument is the lower bound, so this array runs from 1 to 3 and index 0 is
  // as wrong as 4.
  TRunArray<int, 1> rows(3);
  EXPECT_THROW(rows[0], ERangeError);
  EXPECT_THROW(rows[4], ERangeError);
  EXPECT_THROW(rows[std::numeric_limits<long long>::max()], ERangeError);
}

TEST(RunArray, GrowingKeepsTheEntriesAndZeroesTheNewOnes) {
  TStepArray<double> store(2);
  store[1] = 4.0;
  store[2] = 5.0;
  store.Resize(6);
  EXPECT_EQ(store[1], 4.0);
  EXPECT_EQ(store[2], 5.0);
  EXPECT_EQ(store[6], 0.0);
  // Both ends of the filled range are included: entries 3 and 6 each hold 7.0, which gives the
  // 14.0 below. A range that runs past High, such as 5 to 7 here, is refused.
  store.Fill(3, 6, 7.0);
  EXPECT_EQ(store[3] + store[6], 14.0);
  EXPECT_THROW(store.Fill(5, 7, 1.0), ERangeError);
}

TEST(CheckedArray, TablesCheckBothIndexes) {
  TGaugeSeries series;
  series[1].Resize(100);
  series[1][100] = 5.0;
  EXPECT_EQ(series[1][100], 5.0);
  // Index 2 is a valid gauge, but its series was never sized, so the error comes from the row
  // index. Sizing one gauge leaves the others empty.
  EXPECT_THROW(series[2][0], ERangeError);
  EXPECT_THROW(series[1][101], ERangeError);
  EXPECT_THROW(series[0][0], ERangeError);  // gauge 0 has no rows of its own
}

TEST(CheckedArray, FillARange) {
  TCheckedArray<int, 0, 5> a;
  a.Fill(7);
  // Overwrites 2 to 4 only. Entries 1 and 5 must keep their 7, which would expose a fill that is
  // off by one at either end.
  a.Fill(2, 4, 0);
  EXPECT_EQ(a[1], 7);
  EXPECT_EQ(a[2] + a[3] + a[4], 0);
  EXPECT_EQ(a[5], 7);
  EXPECT_THROW(a.Fill(3, 6, 1), ERangeError);
}

TEST(Numeric, RoundHalvesToEven) {
  // Ties go to the even neighbour: 0.5 gives 0 and 2.5 gives 2, where adding a half and truncating
  // would give 1 and 3. The last two rows are the limits of a 32-bit int, which must still
  // convert.
  const struct {
    double x;
    int n;
  } cases[] = {{0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {3.5, 4},
               {-0.5, 0},
               {-1.5, -2},
               {2.4999, 2},
               {2147483647.0, 2147483647},
               {-2147483648.0, -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.n) << c.x;
}

TEST(Numeric, ConversionsBeyond32BitsAreRangeErrors) {
  // The rounded value decides: 2147483647.6 would become 2147483648, one more than an int holds.
  EXPECT_THROW(Round(2147483647.6), ERangeError);
  EXPECT_THROW(Round(-2147483648.6), ERangeError);
  EXPECT_THROW(Trunc(1e10), ERangeError);
  EXPECT_THROW(Ceil(std::numeric_limits<double>::infinity()), ERangeError);
  // NaN compares false with every bound, so a range check has to be written in a way that refuses
  // it.
  EXPECT_THROW(Trunc(std::numeric_limits<double>::quiet_NaN()), ERangeError);
  // Drops any floating-point flags left by the refused conversions, so that they are not charged
  // to the calls that follow.
  ClearFloatErrors();
  // Truncation goes towards zero; rounding down would give -3.
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Ceil(85.714), 86);
}

TEST(Numeric, PowerSpecialCases) {
  EXPECT_EQ(Power(0.0, 0.0), 1.0);
  EXPECT_EQ(Power(-3.0, 0.0), 1.0);
  EXPECT_EQ(Power(0.0, 1.5), 0.0);
  EXPECT_DOUBLE_EQ(Power(4.0, 1.5), 8.0);
  // A negative base is allowed when the exponent is a whole number, and an odd one keeps the sign.
  // With 0.5 there is no real result, hence EInvalidOp below.
  EXPECT_DOUBLE_EQ(Power(-2.0, 3.0), -8.0);
  EXPECT_DOUBLE_EQ(Power(-2.0, 2.0), 4.0);
  EXPECT_THROW(Power(-2.0, 0.5), EInvalidOp);
  EXPECT_THROW(Power(0.0, -1.0), EZeroDivide);
  EXPECT_DOUBLE_EQ(IntPower(-0.5, 3), -0.125);
  EXPECT_THROW(IntPower(0.0, -2), EZeroDivide);
}

// The exponents of the flow law through the square root: exact where the power is (perfect
// squares), within two units in the last place of std::pow over the whole range of doubles,
// and PowerPair's two values bit for bit Power's, so that a section and the formulas that
// take the power one at a time agree.
TEST(Numeric, PowerOfTheFlowLawExponentsThroughTheSquareRoot) {
  EXPECT_EQ(Power(4.0, 1.5), 8.0);
  EXPECT_EQ(Power(0.25, 1.5), 0.125);
  EXPECT_EQ(Power(0.25, 0.5), 0.5);
  EXPECT_EQ(Power(0.25, -0.5), 2.0);
  EXPECT_EQ(Power(1e-300, 1.5), 0.0);  // underflows to zero, as std::pow
  EXPECT_THROW(Power(0.0, -0.5), EZeroDivide);
  EXPECT_THROW(Power(-1e-3, 1.5), EInvalidOp);

  std::vector<double> bases;
  std::mt19937_64 random(20261215);
  // The exponent is drawn evenly, so small and large magnitudes are equally represented. Within
  // ±200 the power 1.5 stays between 1e-300 and 1e300, clear of underflow and overflow, where a
  // relative bound would mean nothing.
  std::uniform_real_distribution<double> decimalExponent(-200.0, 200.0);
  for (int i = 0; i < 100000; ++i) bases.push_back(std::pow(10.0, decimalExponent(random)));
  for (int e = -60; e <= 60; ++e) {
    const double p = std::ldexp(1.0, e);
    // Adds the neighbours just below and above each power of two, where the spacing of doubles
    // changes.
    bases.insert(bases.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
  }
  for (const double x : bases) {
    for (const double m : {1.5, 0.5}) {
      const TPowerPair pair = PowerPair(x, m);
      ASSERT_EQ(pair.Upper, Power(x, m)) << x << " ^ " << m;
      ASSERT_EQ(pair.Lower, Power(x, m - 1.0)) << x << " ^ " << m - 1.0;
    }
    for (const double y : {1.5, 0.5, -0.5}) {
      const double expected = std::pow(x, y);
      ASSERT_LE(std::fabs(Power(x, y) - expected),
                2.0 * std::numeric_limits<double>::epsilon() * std::fabs(expected))
          << std::hexfloat << x << " ^ " << y;
    }
  }
}

// volatile keeps the compiler from folding the operations away at compile time.
TEST(FloatErrors, DivisionInvalidAndOverflowAreRaisedUnderflowIsNot) {
  volatile double zero = 0.0, one = 1.0, big = 1e308, tiny = 1e-308;
  // The flags stay set until they are cleared, so one left by earlier code would otherwise be
  // reported here.
  ClearFloatErrors();
  volatile double r = one / zero;
  EXPECT_THROW(RaisePendingFloatError(), EZeroDivide);
  // Nothing clears the flags between these steps, so each throwing call must also drop what it
  // reported; a leftover flag would make the EXPECT_NO_THROW at the end fail.
  r = std::sqrt(-one);
  EXPECT_THROW(RaisePendingFloatError(), EInvalidOp);
  r = big * 10.0;
  EXPECT_THROW(RaisePendingFloatError(), EOverflow);
  r = tiny * tiny;  // underflow
  r = one / 3.0;    // inexact
  EXPECT_NO_THROW(RaisePendingFloatError());
  (void)r;
}

TEST(FloatErrors, WithFloatChecksRaisesAfterTheBody) {
  volatile double zero = 0.0, sink = 0.0;
  EXPECT_THROW(WithFloatChecks([&] { sink = 1.0 / zero; }), EZeroDivide);
  (void)sink;
  EXPECT_EQ(WithFloatChecks([] { return 2; }), 2);
  // Neither the call that threw nor the one that returned a value may leave a flag behind for
  // later code.
  EXPECT_FALSE(FloatErrorPending());
}

}  // namespace
}  // namespace orvante
