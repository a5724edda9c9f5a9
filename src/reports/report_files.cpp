// Replace-when-complete writing of report files and the writing of all reports after a run.
#include "reports/report_files.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/errors.h"
#include "sim/simulation.h"

namespace orvante {

void ThrowReportError(const std::filesystem::path& FileName, const std::string& cause) {
  throw EInOutError("Cannot write " + FileName.string() + ": " + cause);
}

void WriteFileReplacing(const std::filesystem::path& FileName, std::string_view Content) {
  std::filesystem::path scratch = FileName;
  scratch += ".part";
  std::string cause;
  if (std::FILE* file = std::fopen(scratch.c_str(), "wb")) {
    const bool written = std::fwrite(Content.data(), 1, Content.size(), file) == Content.size() &&
                         std::fflush(file) == 0;
    if (!written) cause = std::generic_category().message(errno);
    if (std::fclose(file) != 0 && cause.empty()) cause = std::generic_category().message(errno);
  } else {
    cause = std::generic_category().message(errno);
  }
  if (cause.empty()) {
    std::error_code renameError;
    std::filesystem::rename(scratch, FileName, renameError);
    if (renameError) cause = renameError.message();
  }
  if (!cause.empty()) {
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    ThrowReportError(FileName, cause);
  }
}

std::vector<std::string> WriteRunReports(const TSimulationOrvante2007& simulation) {
  std::vector<std::string> failures;
  auto attempt = [&failures](auto&& write) {
    try {
      write();
    } catch (const std::exception& error) {
      failures.emplace_back(error.what());
    }
  };
  attempt([&] { simulation.StaticReport(StaticReportFileName); });
  attempt([&] { simulation.TableReport(TableReportFileName); });
  attempt([&] { simulation.TableReportCsv(TableCsvFileName); });
  return failures;
}

}  // namespace orvante
