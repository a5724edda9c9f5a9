// Readers of the converted catchment and rainfall text files (blank-separated numbers, see
// examples/README.md). Both fill an object the caller has just created and raise, with a text
// that names the file, the line and the offending value:
//   EInOutError    the file cannot be opened or read, or lacks lines it needs;
//   EConvertError  a token that is not a number, not an integer where one is required, or not
//                  finite (1e999);
//   ERangeError    an integer beyond 32 bits, or a first element kind other than 1 or 2;
//   EOverflow      a Length so large that its derived node count overflows.
// Neither reader checks the values themselves; the run checks what it needs.
#pragma once

#include <string_view>

#include "data/catchment.h"
#include "data/event.h"
#include "data/text_tokens.h"

namespace orvante {

// Fills catchment from the catchment text at path (blanks at both ends of path removed).
void ReadCatchment(TCatchment& catchment, std::string_view path);

// Fills event (gauge 1, rows 1..N) from the rainfall text at path.
void ReadRainfall(TEvent& event, std::string_view path);

// The same readers on text already in memory (a converted spreadsheet): `text` holds the
// lines, and messages name the file `text.FileName()`.
void ReadCatchment(TCatchment& catchment, TTextCursor text);
void ReadRainfall(TEvent& event, TTextCursor text);

// The values the reader derives from an element's Length [m]:
// LengthWeight = 1 - 5.068 / (1 + exp((Length + 355.08) / 142.821)), the time weight of the
// solvers, and NodeCount = trunc(150 - 526 / (1 + exp((Length + 7) / 7))), from 8 nodes at 0 m
// to 150 for long elements. Both are evaluated in extended precision under the floating-point
// checks (an overflow raises EOverflow); the node count is truncated in extended precision, so
// elements up to about 313.4 m long get 149 nodes and longer ones 150.
double DerivedLengthWeight(double length);
std::int32_t DerivedNodeCount(double length);

}  // namespace orvante
