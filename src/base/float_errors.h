// Floating-point errors as errors. The model runs with IEEE arithmetic; a division by zero,
// an invalid operation (square root of a negative number, 0/0, NaN compared) or an overflow
// sets a status flag of the floating-point unit. Handlers test those flags: on entry (an
// error of the caller belongs to the caller's handler) and when their body returns (an error
// of the body belongs to this handler). Underflow and inexact results are never tested.
#pragma once

#include <type_traits>

namespace orvante {

// Throws EZeroDivide, EInvalidOp or EOverflow when the corresponding flag is set, after
// clearing the three flags; does nothing when none is set.
void RaisePendingFloatError();

// Clears the three flags without raising.
void ClearFloatErrors();

// True when any of the three flags is set.
bool FloatErrorPending();

// Runs body, then raises the floating-point error it left, if any. For code outside a run
// (readers, reports) that wants the same rule: an error before the call is raised first.
template <class Body>
decltype(auto) WithFloatChecks(Body&& body) {
  RaisePendingFloatError();
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    RaisePendingFloatError();
  } else {
    auto result = body();
    RaisePendingFloatError();
    return result;
  }
}

}  // namespace orvante
