// Testing and clearing the floating-point status flags.
#include "base/float_errors.h"

#include <cfenv>

#include "base/errors.h"

namespace orvante {

namespace {
constexpr int ErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
}

void RaisePendingFloatError() {
  const int raised = std::fetestexcept(ErrorFlags);
  if (raised == 0) return;
  std::feclearexcept(ErrorFlags);
  if (raised & FE_INVALID) throw EInvalidOp("Invalid floating point operation");
  if (raised & FE_DIVBYZERO) throw EZeroDivide("Floating point division by zero");
  throw EOverflow("Floating point overflow");
}

void ClearFloatErrors() { std::feclearexcept(ErrorFlags); }

bool FloatErrorPending() { return std::fetestexcept(ErrorFlags) != 0; }

}  // namespace orvante
