// The stop request of SIGINT and SIGTERM: a lock-free atomic flag and the signal's number,
// both set by a handler that does nothing else (both stores are async-signal-safe).
#include "cli/stop_signals.h"

#include <csignal>

namespace orvante::cli {

namespace {

std::atomic<bool> Requested{false};
volatile std::sig_atomic_t Signal = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
  Signal = signal;
  Requested.store(true);
}

}  // namespace

std::atomic<bool>& StopRequested() {
  return Requested;
}

int StopSignal() {
  // The handler stores the number before the flag: reading the flag first makes the number
  // visible on any thread, whichever thread the handler ran on.
  return Requested.load() ? Signal : 0;
}

std::string StopSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
  }
  return "signal " + std::to_string(signal);
}

TStopSignals::TStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
}

TStopSignals::~TStopSignals() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
}

}  // namespace orvante::cli
