// The report files of a run and how they reach the disk: names, the replace-when-complete
// write shared by the text reports, and the writing of all three reports after a run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/model_run.h"

namespace orvante {

inline constexpr const char* StaticReportFileName = "Orvante2010_static_output.txt";
inline constexpr const char* TableReportFileName = "Orvante2010_static_output_table.xls";
inline constexpr const char* TableCsvFileName = "Orvante2010_static_output_table.csv";

// Writes Content to a scratch file next to FileName and renames it over FileName once it is
// complete, so that a failed write leaves no half-written file and any previous file intact.
// Raises EInOutError "Cannot write <FileName>: <cause>".
void WriteFileReplacing(const std::filesystem::path& FileName, std::string_view Content);

// The same for content made in parts (a large table): NextPart fills part with the next piece
// and returns false when there is none left; its exceptions remove the scratch file and pass.
void WriteFileReplacing(const std::filesystem::path& FileName,
                        const std::function<bool(std::string& part)>& NextPart);

// The error a report raises when its content cannot be made or written.
[[noreturn]] void ThrowReportError(const std::filesystem::path& FileName, const std::string& cause);

// Runs write; when it raises, appends the error's message to failures instead, so that one
// output that cannot be written does not keep the others from being attempted.
void AttemptWrite(std::vector<std::string>& failures, const std::function<void()>& write);

// The reports of a completed run's result, each written to path and replacing the file there
// only once it is complete; each raises EInOutError naming the file and the cause when it
// cannot. The static report: code page 1252 text (static_report.cpp); the table report: a
// SYLK spreadsheet with one row per element, and its twin as UTF-8 CSV (table_report.h).
void WriteStaticReport(const std::filesystem::path& path, const TRunResult& result);
void WriteTableReport(const std::filesystem::path& path, const TRunResult& result);
void WriteTableReportCsv(const std::filesystem::path& path, const TRunResult& result);

// Writes the static report, the table report and its CSV twin of a completed run into
// directory. Every report is attempted; the messages of those that failed are returned
// (empty when all three were written).
std::vector<std::string> WriteRunReports(const std::filesystem::path& directory,
                                         const TRunResult& result);

}  // namespace orvante
