// SIGINT (Ctrl-C) and SIGTERM as a request to stop, for the subcommands that run the model
// (run, calibrate, ensemble). The handler only records the signal and sets the flag that the
// model's runs poll at every element and step (TRunOptions::StopRequested), so a command ends
// its runs at their next step, keeps what is complete and exits with 128 + the signal number.
#pragma once

#include <signal.h>

#include <atomic>
#include <string>

namespace orvante::cli {

// The stop flag: set by SIGINT or SIGTERM while a TStopSignals lives, or by a command that
// must end its runs for another reason. Never cleared: one command runs per process.
std::atomic<bool>& StopRequested();

// The signal that requested the stop (SIGINT or SIGTERM); 0 when none did.
int StopSignal();

// "SIGINT" or "SIGTERM" for messages and reports; "signal N" for another number.
std::string StopSignalName(int signal);

// SIGINT and SIGTERM request a stop while this object lives, instead of ending the program;
// the earlier handlers return when it ends. Interrupted system calls restart (SA_RESTART).
class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

}  // namespace orvante::cli
