// The log and error convention of the simulation: every failure inside a run becomes log
// lines, a call of ErrorHook with a numeric code, and the stop routine; the texts come from the
// code's entry of the error table (sim/error_codes.h).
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
                                          TErrorCode code) {
  if (dynamic_cast<const EInOutError*>(&error) != nullptr) FileWriteFailed = true;
  // The log itself may be what failed; the stop must happen whatever the log does.
  try {
    LogLine(FormatMessage(ErrorEntry(code).Message, traceName.c_str()));
    LogLine(error.what());
    LogLine(ErrorEntry(code).Termination);
  } catch (const std::exception&) {
  }
  ErrorHook(error, code);
  try {
    StopRun();
  } catch (const std::exception&) {
    StopFlag = true;
  }
}

void TSimulationOrvante2007::ReportText(const TErrorCodeEntry& entry, const std::string& text) {
  LogLine(text);
  if (entry.Termination != nullptr) LogLine(entry.Termination);
  ErrorHook(EOrvanteError(entry.Notification != nullptr ? std::string(entry.Notification) : text),
            entry.Code);
  if (entry.Termination != nullptr) StopRun();
}

}  // namespace orvante
