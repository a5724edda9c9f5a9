// Parameters of the catchment file named by their column titles (SatConductivity, Erodibility,
// Cohesion, ManningInterrill ...), as the studies change them between runs: read, set, and
// applied to every plane or to listed elements, as a value or as a multiplier of each
// element's own value. Values are in the file's units (the run converts its own copy).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/catchment.h"
#include "data/element_columns.h"

namespace orvante {

// The column titled name (a Real or Integer column of the element table). Raises
// EOrvanteError naming the unknown title and listing the titles that can be changed.
const TElementColumn& FindParameterColumn(std::string_view name);

double GetParameter(const TElement& element, const TElementColumn& column);
// Sets the column's field; an Integer column gets the value rounded half to even.
void SetParameter(TElement& element, const TElementColumn& column, double value);

// Sets the column's field as SetParameter does and, for Length, renews the values the reader
// derives from it (LengthWeight, NodeCount), as a script changing one element needs. Raises
// EConvertError for a value that is not finite and EOrvanteError for one that the column or
// the derived values cannot take; the element is then as it was.
void SetElementParameter(TElement& element, const TElementColumn& column, double value);

// Sets the column on every plane of the catchment (elements empty) or on the elements whose
// numbers are listed: value itself, or, with multiplier, value times the element's own value.
// Raises EOrvanteError for a listed number that names no element.
void ApplyParameter(TCatchment& catchment, const TElementColumn& column, double value,
                    bool multiplier, const std::vector<std::int32_t>& elements);

}  // namespace orvante
