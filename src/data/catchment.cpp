// Look-up of elements by their number, and the names of the element kinds.
#include "data/catchment.h"

#include <array>

namespace orvante {

std::string_view ElementKindName(TElementKind kind, TLetterCase letterCase,
                                 std::string_view unknown) {
  // One row per kind in the order of TElementKind, one column per TLetterCase.
  static constexpr std::array<std::array<std::string_view, 3>, 3> Names{{
      {"Plane", "PLANE", "plane"},
      {"Channel", "CHANNEL", "channel"},
      {"Thalweg", "THALWEG", "thalweg"},
  }};
  const auto row = static_cast<std::size_t>(kind);
  if (row >= Names.size()) return unknown;
  return Names[row][static_cast<std::size_t>(letterCase)];
}

int FindElementIndex(const TCatchment& catchment, std::int32_t number) {
  for (int i = 0; i < catchment.StoredElementCount; ++i) {
    if (catchment.Arr_elements[i].InputElementNo == number) return i;
  }
  return -1;
}

}  // namespace orvante
