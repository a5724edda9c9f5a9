// The log and error convention of the simulation: every failure inside a run becomes log
// lines, a call of ErrorHook with a numeric code, and the stop routine.
#include "base/errors.h"
#include "sim/simulation.h"

namespace orvante {

void TSimulationOrvante2007::ErrorHook(const std::exception&, int) {}

void TSimulationOrvante2007::LogLine(std::string_view text) {
  Log.LogLine(text);
}

void TSimulationOrvante2007::StopRun() {
  StopFlag = true;
  Log.Flush();
}

void TSimulationOrvante2007::HandleCaught(const std::string& traceName, const std::exception& error,
                                          int code, const char* termination) {
  if (dynamic_cast<const EInOutError*>(&error) != nullptr) FileWriteFailed = true;
  // The log itself may be what failed; the stop must happen whatever the log does.
  try {
    LogLine(FormatMessage(orvante2007messages::orvanteerrormessage, traceName.c_str()));
    LogLine(error.what());
    LogLine(termination);
  } catch (const std::exception&) {
  }
  ErrorHook(error, code);
  try {
    StopRun();
  } catch (const std::exception&) {
    StopFlag = true;
  }
}

void TSimulationOrvante2007::DetectedError(const std::string& text, int code,
                                           const char* termination, const char* notification) {
  LogLine(text);
  LogLine(termination);
  ErrorHook(EOrvanteError(notification ? std::string(notification) : text), code);
  StopRun();
}

void TSimulationOrvante2007::Warning(const std::string& text, int code) {
  LogLine(text);
  ErrorHook(EOrvanteError(text), code);
}

}  // namespace orvante
