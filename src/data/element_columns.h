// The 47 columns of an element row of the catchment file, listed once: column number,
// field of TElement, integer or real, unit, meaning and the range in which a value is
// physically sensible. The catchment reader maps columns to fields with it, `orvante inspect`
// names the fields of its JSON output and warns about values outside the sensible ranges with
// it, and examples/README.md documents the columns from it. The reader itself never checks
// values: a value outside its sensible range is only a warning.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/catchment.h"

namespace orvante {

// The element kinds to which a column's sensible range applies (the other kind leaves it
// unused, so any value is sensible there).
enum class TRangeKinds { Both, Planes, Channels };

// How a column's value is stored.
enum class TColumnType {
  Real,     // stored as read
  Integer,  // rounded half to even, must fit in 32 bits
  Kind,     // integer code: 1 plane, 2 channel, any other value keeps the previous row's kind
  Unused    // read and not used
};

struct TElementColumn {
  int Column;         // 1-based position in the row
  const char* Field;  // name of the TElement field ("" when unused)
  TColumnType Type;
  double TElement::*Real;           // the field of a Real column
  std::int32_t TElement::*Integer;  // the field of an Integer column
  const char* Unit;                 // "" for dimensionless values and codes
  const char* Meaning;
  double SensibleLow;   // a value below or above these gets a warning;
  double SensibleHigh;  // Low > High: no range (codes checked elsewhere, unused)
  TRangeKinds RangeKinds = TRangeKinds::Both;
  bool LowExcluded = false;  // the model divides by the value: SensibleLow itself is not sensible
};

inline constexpr int ElementColumnCount = 47;

// The 47 columns in column order.
std::span<const TElementColumn> ElementColumns();

// The numeric fields of TElement besides the identity (ElementNo, ElementLabel) that no column
// fills, in declaration order: fixed by the reader, derived from Length, or set by a run.
struct TElementExtraField {
  const char* Field;
  double TElement::*Real;  // exactly one of Real and Integer is set
  std::int32_t TElement::*Integer;
  const char* Meaning;
};
std::span<const TElementExtraField> ElementExtraFields();

// Warnings for the values of a read catchment that lie outside their sensible range, one text
// per value: element number, row, field, value, unit and range.
std::vector<std::string> SensibleRangeWarnings(const TCatchment& catchment);

}  // namespace orvante
