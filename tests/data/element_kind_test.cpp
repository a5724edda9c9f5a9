// The names of the element kinds in the letter case of each output, and the word an output
// gives for a value outside the enumeration.
#include <gtest/gtest.h>

#include "data/catchment.h"

namespace orvante {
namespace {

TEST(ElementKindName, EveryKindInEveryLetterCase) {
  struct Case {
    TElementKind Kind;
    const char* Capitalised;
    const char* Upper;
    const char* Lower;
  };
  for (const Case& c : {Case{TElementKind::Plane, "Plane", "PLANE", "plane"},
                        Case{TElementKind::Channel, "Channel", "CHANNEL", "channel"},
                        Case{TElementKind::Thalweg, "Thalweg", "THALWEG", "thalweg"}}) {
    EXPECT_EQ(ElementKindName(c.Kind), c.Capitalised);
    EXPECT_EQ(ElementKindName(c.Kind, TLetterCase::Upper, "unknown"), c.Upper);
    EXPECT_EQ(ElementKindName(c.Kind, TLetterCase::Lower), c.Lower);
  }
}

TEST(ElementKindName, AValueOutsideTheKindsGetsTheCallersWord) {
  const auto unknown = static_cast<TElementKind>(7);
  EXPECT_EQ(ElementKindName(unknown), "");
  EXPECT_EQ(ElementKindName(unknown, TLetterCase::Lower, "unknown"), "unknown");
}

}  // namespace
}  // namespace orvante
