// Numbers in the error traces of the flow solvers.
#include "flow/trace_text.h"

#include <cmath>

#include "base/number_format.h"

namespace orvante {

std::string TraceNumber(double x) {
  if (std::isnan(x)) return "invalid";
  if (std::isinf(x)) return x > 0.0 ? "overflow" : "-overflow";
  return FormatGeneral(x);
}

std::string TraceNumbers(std::initializer_list<double> numbers) {
  std::string text;
  for (const double x : numbers) {
    if (!text.empty()) text += ',';
    text += TraceNumber(x);
  }
  return text;
}

}  // namespace orvante
