// Floating-point errors as errors. The model runs with IEEE arithmetic; a division by zero,
// an invalid operation (square root of a negative number, 0/0, NaN compared) or an overflow
// is an error, underflow and inexact results are not.
//
// Two ways of noticing them, one per situation:
// - inside a run, where the build has traps (ORVANTE_FLOAT_TRAPS: GCC on x86-64 Linux, the
//   engine compiled with -fnon-call-exceptions), the run's thread unmasks the three exceptions
//   (TFloatTraps) and the faulting instruction itself raises EZeroDivide, EInvalidOp or
//   EOverflow: the first fault is the one reported, with the values before it, and nothing is
//   computed after it. A fault inside a C library routine (exp, log, pow ...) cannot be
//   unwound from (those routines are declared not to throw): it completes masked, is
//   recorded as deferred, and is raised by the next handler boundary, which is when the
//   status-flag design would have noticed it;
// - everywhere else (readers, reports, builds without traps) handlers test the status flags:
//   on entry (an error of the caller belongs to the caller's handler) and when their body
//   returns (an error of the body belongs to this handler).
#pragma once

#include <cfenv>
#include <csignal>
#include <type_traits>

namespace orvante {

// The division-by-zero, invalid and overflow flags that are set, as FE_* bits. Without traps
// handlers test them around every guarded call, so this is the hot path of the error
// convention: on x86-64 it reads the SSE status register (doubles) and the x87 status word
// (long doubles) directly, whose flag bits are the FE_* bits, instead of the much slower
// library call. The "memory" clobber keeps stores of results on the right side of the test,
// as a call would.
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

// True when this build turns floating-point faults of a run into exceptions at the faulting
// instruction (see the head of this file).
#if defined(ORVANTE_FLOAT_TRAPS)
inline constexpr bool FloatTrapsBuilt = true;
#else
inline constexpr bool FloatTrapsBuilt = false;
#endif

// Floating-point traps of the calling thread for the lifetime of the object (one run). The
// thread's floating-point environment (masks and flags) is saved on construction and restored
// on destruction, whatever the run did; flags pending at the start are not the run's and are
// cleared. A scope inside another scope of the same thread does nothing. In a build without
// traps the object does nothing and Current() is null.
class TFloatTraps {
 public:
  TFloatTraps();
  ~TFloatTraps();
  TFloatTraps(const TFloatTraps&) = delete;
  TFloatTraps& operator=(const TFloatTraps&) = delete;

  // The scope in force on the calling thread, null outside any.
  static TFloatTraps* Current() noexcept;

  // Raises the deferred fault of a C library routine, if one is pending: the traps are armed
  // again and EZeroDivide, EInvalidOp or EOverflow thrown.
  void RaiseDeferred() {
    if (DeferredCode != 0) ThrowDeferred();
  }

 private:
  friend class TFloatTrapsPaused;
  friend void RecordDeferredFault(TFloatTraps& scope, int code) noexcept;
  [[noreturn]] void ThrowDeferred();

  // The SIGFPE code (FPE_FLTDIV, FPE_FLTINV, FPE_FLTOVF) of the first fault inside a C
  // library routine not yet raised, 0 when none. Written by the signal handler.
  volatile std::sig_atomic_t DeferredCode = 0;
#if defined(ORVANTE_FLOAT_TRAPS)
  bool Outer = false;   // an enclosing scope of the thread owns the traps
  bool Paused = false;  // inside a TFloatTrapsPaused
  std::fenv_t Saved{};  // the thread's environment before the scope
#endif
};

// Traps off for the lifetime of the object inside a trapping scope: for calls into the
// caller's code (progress callbacks) and for writing an error's log lines, which may compute
// with infinities of their own. Flags that the paused code leaves are cleared on return.
class TFloatTrapsPaused {
 public:
  TFloatTrapsPaused();
  ~TFloatTrapsPaused();
  TFloatTrapsPaused(const TFloatTrapsPaused&) = delete;
  TFloatTrapsPaused& operator=(const TFloatTrapsPaused&) = delete;

 private:
#if defined(ORVANTE_FLOAT_TRAPS)
  TFloatTraps* Scope;  // the paused scope, null when none was in force
#endif
};

}  // namespace orvante
