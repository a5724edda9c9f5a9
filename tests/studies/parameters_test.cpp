// Parameters by column title: found or refused with the list of titles, applied to the planes
// or to listed elements, as values or multipliers, integer columns rounded.
#include "studies/parameters.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "data/readers.h"

namespace orvante {
namespace {

// Each call reads the file into a new catchment owned by the caller, so values changed in one test
// cannot reach another. ORVANTE_SOURCE_DIR must be a string literal, as it is joined to the path
// at compile time.
std::unique_ptr<TCatchment> Example() {
  auto catchment = std::make_unique<TCatchment>();
  ReadCatchment(*catchment, ORVANTE_SOURCE_DIR "/examples/stress/catchment.txt");
  return catchment;
}

TEST(Parameters, UnknownTitleIsRefusedWithTheTitlesThatExist) {
  try {
    FindParameterColumn("SatConductivty");
    FAIL() << "no error";
  } catch (const EOrvanteError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("\"SatConductivty\""), std::string::npos) << text;
    // The misspelt title lacks an "i" and so does not contain this one; a match can only come from
    // the listed titles.
    EXPECT_NE(text.find("SatConductivity"), std::string::npos) << text;
  }
  EXPECT_THROW(FindParameterColumn("ElementKind"), EOrvanteError);  // a code, not a parameter
}

TEST(Parameters, ValueGoesToEveryPlaneAndNoChannel) {
  auto catchment = Example();
  const TElementColumn& ks = FindParameterColumn("SatConductivity");
  // With false the number replaces the old value, and the empty list selects the planes instead of
  // named elements.
  ApplyParameter(*catchment, ks, 12.5, false, {});
  for (int i = 0; i < catchment->TCatchmentRec.ElementCount; ++i) {
    const TElement& e = catchment->Arr_elements[i];
    if (e.ElementKind == TElementKind::Plane) {
      EXPECT_EQ(GetParameter(e, ks), 12.5);
    }
  }
  // 7 is an element number, which FindElementIndex turns into an array position. The check works
  // only while the example gives this element a conductivity other than 12.5.
  const TElement& channel = catchment->Arr_elements[FindElementIndex(*catchment, 7)];
  EXPECT_NE(GetParameter(channel, ks), 12.5);
}

TEST(Parameters, MultiplierScalesTheListedElementsOwnValues) {
  auto catchment = Example();
  const TElementColumn& n = FindParameterColumn("ManningInterrill");
  // Both old values are read before the call, since ApplyParameter changes the catchment in place.
  const int one = FindElementIndex(*catchment, 1), two = FindElementIndex(*catchment, 2);
  const double before1 = GetParameter(catchment->Arr_elements[one], n);
  const double before2 = GetParameter(catchment->Arr_elements[two], n);
  // Only element number 1 is listed, so element 2 must keep its value. Doubling is exact in binary
  // floating point, which allows EXPECT_EQ.
  ApplyParameter(*catchment, n, 2.0, true, {1});
  EXPECT_EQ(GetParameter(catchment->Arr_elements[one], n), 2.0 * before1);
  EXPECT_EQ(GetParameter(catchment->Arr_elements[two], n), before2);
  EXPECT_THROW(ApplyParameter(*catchment, n, 2.0, true, {99}), EOrvanteError);
}

// The tie 2.5 goes to the even 2, where rounding half up would give 3; 1.6 also gives 2, where
// truncation would give 1. 1e12 exceeds a 32-bit integer and must be refused, not wrapped.
TEST(Parameters, IntegerColumnsAreRoundedHalfToEven) {
  TElement element;
  const TElementColumn& leaf = FindParameterColumn("LeafShape");
  SetParameter(element, leaf, 2.5);
  EXPECT_EQ(element.LeafShape, 2);
  SetParameter(element, leaf, 1.6);
  EXPECT_EQ(element.LeafShape, 2);
  EXPECT_THROW(SetParameter(element, leaf, 1e12), EOrvanteError);
}

}  // namespace
}  // namespace orvante
