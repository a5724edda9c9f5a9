// Testing and clearing the floating-point status flags, and the floating-point traps of a run
// (x86-64 Linux: the SSE control and status register MXCSR for doubles, the x87 control word
// for long doubles, a SIGFPE handler that turns the fault into an exception).
#include "base/float_errors.h"

#include <cfenv>

#include "base/errors.h"

#if defined(ORVANTE_FLOAT_TRAPS)
#include <link.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <mutex>
#endif

namespace orvante {

namespace {
constexpr int ErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
}  // namespace

void ThrowFloatError(int flags) {
  std::feclearexcept(ErrorFlags);
  if (flags & FE_INVALID) throw EInvalidOp("Invalid floating point operation");
  if (flags & FE_DIVBYZERO) throw EZeroDivide("Floating point division by zero");
  throw EOverflow("Floating point overflow");
}

void ClearFloatErrors() {
  std::feclearexcept(ErrorFlags);
}

#if defined(ORVANTE_FLOAT_TRAPS)

namespace {

// Mask bits of the three exceptions: MXCSR bits 7 (invalid), 9 (zero divide), 10 (overflow);
// x87 control word bits 0, 2 and 3. The x87 status word's bits 7 (error summary) and 15 (busy)
// say that an unmasked exception waits for the next x87 instruction.
constexpr std::uint32_t SseErrorMasks = 0x0680;
constexpr std::uint16_t X87ErrorMasks = 0x000d;
constexpr std::uint16_t X87PendingBits = 0x8080;

// The scope in force on this thread; the signal handler finds its scope here.
thread_local TFloatTraps* ThreadScope = nullptr;

// The executable address ranges of the object (program or shared module) that holds this
// code, and so the engine: a fault there was compiled to be unwound from.
struct TCodeRange {
  std::uintptr_t Begin = 0;
  std::uintptr_t End = 0;
};
constexpr int MaxCodeRanges = 8;
TCodeRange EngineCode[MaxCodeRanges];
int EngineCodeCount = 0;

// The SIGFPE action in force before ours: faults that are not a run's go there.
struct sigaction PreviousAction {};

void OnFloatingPointSignal(int signal, siginfo_t* info, void* context);

int FindEngineCode(dl_phdr_info* object, std::size_t, void*) {
  const auto self = reinterpret_cast<std::uintptr_t>(&OnFloatingPointSignal);
  bool holdsSelf = false;
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    const std::uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && self >= begin && self < begin + segment.p_memsz) {
      holdsSelf = true;
    }
  }
  if (!holdsSelf) return 0;
  for (int i = 0; i < object->dlpi_phnum && EngineCodeCount < MaxCodeRanges; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
      const std::uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
      EngineCode[EngineCodeCount++] = {begin, begin + segment.p_memsz};
    }
  }
  return 1;
}

bool InEngineCode(const void* address) {
  const auto pc = reinterpret_cast<std::uintptr_t>(address);
  for (int i = 0; i < EngineCodeCount; ++i) {
    if (pc >= EngineCode[i].Begin && pc < EngineCode[i].End) return true;
  }
  return false;
}

// The error of a SIGFPE code of a floating-point fault.
[[noreturn]] void ThrowForCode(int code) {
  switch (code) {
    case FPE_FLTDIV:
      ThrowFloatError(FE_DIVBYZERO);
    case FPE_FLTOVF:
      ThrowFloatError(FE_OVERFLOW);
    default:
      ThrowFloatError(FE_INVALID);
  }
}

// A fault that is not a run's goes to the action in force before ours; the default action
// (or an ignored SIGFPE, which a fault cannot continue from) ends the process as it would
// have without us: the action is put back and the faulting instruction runs again.
void PassOn(int signal, siginfo_t* info, void* context) {
  if ((PreviousAction.sa_flags & SA_SIGINFO) != 0 && PreviousAction.sa_sigaction != nullptr) {
    PreviousAction.sa_sigaction(signal, info, context);
    return;
  }
  if (PreviousAction.sa_handler == SIG_DFL || PreviousAction.sa_handler == SIG_IGN) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGFPE, &fallback, nullptr);
    return;
  }
  PreviousAction.sa_handler(signal);
}

// Masks the three exceptions in the interrupted context, so that the faulting instruction
// completes with its IEEE result when the handler returns.
void MaskInContext(void* context) {
  auto* interrupted = static_cast<ucontext_t*>(context);
  if (interrupted->uc_mcontext.fpregs == nullptr) return;
  interrupted->uc_mcontext.fpregs->mxcsr |= SseErrorMasks;
  interrupted->uc_mcontext.fpregs->cwd |= X87ErrorMasks;
  interrupted->uc_mcontext.fpregs->swd &= static_cast<std::uint16_t>(~X87PendingBits);
}

// The SIGFPE handler. A floating-point fault of the engine's own code inside a trap scope
// throws its error from the faulting instruction (the engine is compiled with
// -fnon-call-exceptions, so the throw unwinds through its frames to the nearest handler).
// The kernel starts a handler with every exception masked and the flags clear; the throw
// never returns through the signal frame, so the traps are armed again here for the rest of
// the scope. A fault inside other code of the scope (a C library routine) is recorded and the
// routine completes masked. Anything else is not ours.
void OnFloatingPointSignal(int signal, siginfo_t* info, void* context) {
  TFloatTraps* scope = ThreadScope;
  const int code = info->si_code;
  const bool floating = code == FPE_FLTDIV || code == FPE_FLTINV || code == FPE_FLTOVF;
  if (scope == nullptr || !floating) {
    PassOn(signal, info, context);
    return;
  }
  if (!InEngineCode(info->si_addr)) {
    MaskInContext(context);
    RecordDeferredFault(*scope, code);
    return;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  ::feenableexcept(ErrorFlags);
  ThrowForCode(code);
}

void InstallHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    dl_iterate_phdr(FindEngineCode, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFloatingPointSignal;
    // SA_NODEFER: the throw leaves the handler without restoring the signal mask, so SIGFPE
    // must not be blocked while it runs.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGFPE, &action, &PreviousAction);
  });
}

}  // namespace

void RecordDeferredFault(TFloatTraps& scope, int code) noexcept {
  if (scope.DeferredCode == 0) scope.DeferredCode = code;
}

TFloatTraps::TFloatTraps() {
  if (ThreadScope != nullptr) {
    Outer = true;
    return;
  }
  InstallHandler();
  std::fegetenv(&Saved);
  std::feclearexcept(ErrorFlags);
  ThreadScope = this;
  ::feenableexcept(ErrorFlags);
}

TFloatTraps::~TFloatTraps() {
  if (Outer) return;
  ThreadScope = nullptr;
  std::fesetenv(&Saved);
}

TFloatTraps* TFloatTraps::Current() noexcept {
  return ThreadScope;
}

void TFloatTraps::ThrowDeferred() {
  const int code = DeferredCode;
  DeferredCode = 0;
  std::feclearexcept(ErrorFlags);
  ::feenableexcept(ErrorFlags);
  ThrowForCode(code);
}

TFloatTrapsPaused::TFloatTrapsPaused() : Scope(ThreadScope) {
  if (Scope == nullptr || Scope->Paused) {
    Scope = nullptr;
    return;
  }
  ::fedisableexcept(ErrorFlags);
  Scope->Paused = true;
}

TFloatTrapsPaused::~TFloatTrapsPaused() {
  if (Scope == nullptr) return;
  std::feclearexcept(ErrorFlags);
  Scope->Paused = false;
  ::feenableexcept(ErrorFlags);
}

#else  // no traps in this build: the scopes do nothing

TFloatTraps::TFloatTraps() = default;
TFloatTraps::~TFloatTraps() = default;
TFloatTraps* TFloatTraps::Current() noexcept {
  return nullptr;
}
void TFloatTraps::ThrowDeferred() {
  ThrowFloatError(FE_INVALID);
}
TFloatTrapsPaused::TFloatTrapsPaused() = default;
TFloatTrapsPaused::~TFloatTrapsPaused() = default;

#endif

}  // namespace orvante
