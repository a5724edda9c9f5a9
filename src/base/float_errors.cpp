// Testing and clearing the floating-point status flags.
#include "base/float_errors.h"

#include <cfenv>

#include "base/errors.h"

namespace orvante {

namespace {
constexpr int ErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
}

void ThrowFloatError(int flags) {
  std::feclearexcept(ErrorFlags);
  if (flags & FE_INVALID) throw EInvalidOp("Invalid floating point operation");
  if (flags & FE_DIVBYZERO) throw EZeroDivide("Floating point division by zero");
  throw EOverflow("Floating point overflow");
}

void ClearFloatErrors() {
  std::feclearexcept(ErrorFlags);
}

}  // namespace orvante
