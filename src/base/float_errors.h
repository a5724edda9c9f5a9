// Floating-point errors as errors. The model runs with IEEE arithmetic; a division by zero,
// an invalid operation (square root of a negative number, 0/0, NaN compared) or an overflow
// sets a status flag of the floating-point unit. Handlers test those flags: on entry (an
// error of the caller belongs to the caller's handler) and when their body returns (an error
// of the body belongs to this handler). Underflow and inexact results are never tested.
#pragma once

#include <cfenv>
#include <type_traits>

namespace orvante {

// The division-by-zero, invalid and overflow flags that are set, as FE_* bits. Handlers test
// them around every guarded call, so this is the hot path of the error convention: on x86-64
// it reads the SSE status register (doubles) and the x87 status word (long doubles) directly,
// whose flag bits are the FE_* bits, instead of the much slower library call. The "memory"
// clobber keeps stores of results on the right side of the test, as a call would.
inline int PendingFloatFlags() noexcept {
  constexpr int errorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
#if defined(__x86_64__) && defined(__GNUC__)
  static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);
  unsigned int sse = 0;
  unsigned short x87 = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(sse) : : "memory");
  __asm__ volatile("fnstsw %0" : "=am"(x87) : : "memory");
  return static_cast<int>(sse | x87) & errorFlags;
#else
  return std::fetestexcept(errorFlags);
#endif
}

// Clears the pending flags and throws EZeroDivide, EInvalidOp or EOverflow for them.
[[noreturn]] void ThrowFloatError(int flags);

// Throws EZeroDivide, EInvalidOp or EOverflow when the corresponding flag is set, after
// clearing the three flags; does nothing when none is set.
inline void RaisePendingFloatError() {
  if (const int flags = PendingFloatFlags(); flags != 0) ThrowFloatError(flags);
}

// Clears the three flags without raising.
void ClearFloatErrors();

// True when any of the three flags is set.
inline bool FloatErrorPending() noexcept {
  return PendingFloatFlags() != 0;
}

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
