// Replace-when-complete writing of report files and the writing of all reports after a run.
#include "reports/report_files.h"

#include <system_error>

#include "base/errors.h"
#include "base/file_writing.h"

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

// The scratch file is created afresh (a stale one, or a link planted under its name, is
// removed first, never followed) and renamed over FileName, which replaces a link of that name
// instead of writing into its target.
void WriteFileReplacing(const std::filesystem::path& FileName,
                        const std::function<bool(std::string& part)>& NextPart) {
  std::filesystem::path scratch = FileName;
  scratch += ".part";
  std::error_code ignored;
  std::filesystem::remove(scratch, ignored);
  try {
    TFileWriter file(scratch, TFileCreation::Exclusive, FileName);
    for (std::string part; NextPart(part); part.clear()) file.Write(part);
    file.Close();
    std::error_code renameError;
    std::filesystem::rename(scratch, FileName, renameError);
    if (renameError) ThrowReportError(FileName, renameError.message());
  } catch (...) {
    std::filesystem::remove(scratch, ignored);
    throw;
  }
}

void AttemptWrite(std::vector<std::string>& failures, const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& error) {
    failures.emplace_back(error.what());
  }
}

std::vector<std::string> WriteRunReports(const std::filesystem::path& directory,
                                         const TRunResult& result) {
  std::vector<std::string> failures;
  AttemptWrite(failures, [&] { WriteStaticReport(directory / StaticReportFileName, result); });
  AttemptWrite(failures, [&] { WriteTableReport(directory / TableReportFileName, result); });
  AttemptWrite(failures, [&] { WriteTableReportCsv(directory / TableCsvFileName, result); });
  return failures;
}

}  // namespace orvante
