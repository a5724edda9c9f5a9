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
  bool given = false;
  WriteFileReplacing(FileName, [&](std::string& part) {
    if (given) return false;
    part.assign(Content);
    given = true;
    return true;
  });
}

void WriteFileReplacing(const std::filesystem::path& FileName,
                        const std::function<bool(std::string& part)>& NextPart) {
  std::filesystem::path scratch = FileName;
  scratch += ".part";
  std::string cause;
  auto discardScratch = [&scratch] {
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
  };
  if (std::FILE* file = std::fopen(scratch.c_str(), "wb")) {
    bool written = true;
    try {
      for (std::string part; written && NextPart(part); part.clear()) {
        written = std::fwrite(part.data(), 1, part.size(), file) == part.size();
      }
    } catch (...) {
      std::fclose(file);
      discardScratch();
      throw;
    }
    written = written && std::fflush(file) == 0;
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
    discardScratch();
    ThrowReportError(FileName, cause);
  }
}

void AttemptWrite(std::vector<std::string>& failures, const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& error) {
    failures.emplace_back(error.what());
  }
}

std::vector<std::string> WriteRunReports(const TSimulationOrvante2007& simulation) {
  std::vector<std::string> failures;
  AttemptWrite(failures, [&] { simulation.StaticReport(StaticReportFileName); });
  AttemptWrite(failures, [&] { simulation.TableReport(TableReportFileName); });
  AttemptWrite(failures, [&] { simulation.TableReportCsv(TableCsvFileName); });
  return failures;
}

}  // namespace orvante
