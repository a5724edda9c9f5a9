// Reading and changing element parameters by column title.
#include "studies/parameters.h"

#include <cmath>
#include <string>

#include "base/errors.h"
#include "base/number_format.h"
#include "base/numeric.h"
#include "data/readers.h"

namespace orvante {

namespace {

// Only these two types have a numeric member that GetParameter and SetParameter can reach.
bool IsParameter(const TElementColumn& column) {
  return column.Type == TColumnType::Real || column.Type == TColumnType::Integer;
}

}  // namespace

// The match is exact, including case. The titles passed over are collected on the way, so a failed
// search can list every valid one.
const TElementColumn& FindParameterColumn(std::string_view name) {
  std::string titles;
  for (const TElementColumn& column : ElementColumns()) {
    if (!IsParameter(column)) continue;
    if (name == column.Field) return column;
    titles += titles.empty() ? "" : ", ";
    titles += column.Field;
  }
  throw EOrvanteError("Unknown parameter \"" + std::string(name) +
                      "\": give a column title of the catchment file (" + titles + ")");
}

// Any type other than Real is read through the Integer member, so column must be one that
// FindParameterColumn would return.
double GetParameter(const TElement& element, const TElementColumn& column) {
  return column.Type == TColumnType::Real ? element.*column.Real
                                          : static_cast<double>(element.*column.Integer);
}

void SetParameter(TElement& element, const TElementColumn& column, double value) {
  if (column.Type == TColumnType::Real) {
    element.*column.Real = value;
    return;
  }
  // Tested before rounding and storing, so a value out of range raises and leaves the element
  // unchanged.
  if (!RoundFitsInt32(value)) {
    throw EOrvanteError("Value " + FormatGeneral(value) + " does not fit the integer column " +
                        column.Field);
  }
  element.*column.Integer = Round(value);
}

void SetElementParameter(TElement& element, const TElementColumn& column, double value) {
  if (!std::isfinite(value)) {
    throw EConvertError(std::string(column.Field) + " must be a finite number, not " +
                        FormatGeneral(value));
  }
  const bool length = column.Real == &TElement::Length;
  // Both dependent values are computed before anything is stored, so an exception up to and
  // including SetParameter leaves the element as it was.
  const double lengthWeight = length ? DerivedLengthWeight(value) : element.LengthWeight;
  const std::int32_t nodeCount = length ? DerivedNodeCount(value) : element.NodeCount;
  SetParameter(element, column, value);
  element.LengthWeight = lengthWeight;
  element.NodeCount = nodeCount;
}

// A multiplier acts on the current value, so repeated calls compound, as does a number listed
// twice. For an integer column the product is rounded: 1.2 times 7 is 8.4 and is stored as 8.
void ApplyParameter(TCatchment& catchment, const TElementColumn& column, double value,
                    bool multiplier, const std::vector<std::int32_t>& elements) {
  auto apply = [&](TElement& element) {
    SetParameter(element, column, multiplier ? value * GetParameter(element, column) : value);
  };
  // An empty list means all planes and skips other kinds; a listed element is changed whatever its
  // kind.
  if (elements.empty()) {
    for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
      TElement& element = catchment.Arr_elements[i];
      if (element.ElementKind == TElementKind::Plane) apply(element);
    }
    return;
  }
  for (const std::int32_t number : elements) {
    const int index = FindElementIndex(catchment, number);
    // Elements earlier in the list have already been changed when this raises.
    if (index < 0) {
      throw EOrvanteError("Element " + FormatInteger(number) + " named for parameter " +
                          column.Field + " is not in the catchment");
    }
    apply(catchment.Arr_elements[index]);
  }
}

}  // namespace orvante
