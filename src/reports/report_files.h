// The report files of a run and how they reach the disk: names, the replace-when-complete
// write shared by the text reports, and the writing of all three reports after a run.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

class TSimulationOrvante2007;

inline constexpr const char* StaticReportFileName = "Orvante2010_static_output.txt";
inline constexpr const char* TableReportFileName = "Orvante2010_static_output_table.xls";
inline constexpr const char* TableCsvFileName = "Orvante2010_static_output_table.csv";

// Writes Content to a scratch file next to FileName and renames it over FileName once it is
// complete, so that a failed write leaves no half-written file and any previous file intact.
// Raises EInOutError "Cannot write <FileName>: <cause>".
void WriteFileReplacing(const std::filesystem::path& FileName, std::string_view Content);

// The error a report raises when its content cannot be made or written.
[[noreturn]] void ThrowReportError(const std::filesystem::path& FileName, const std::string& cause);

// Writes the static report, the table report and its CSV twin of a completed run into its
// output directory. Every report is attempted; the messages of those that failed are returned
// (empty when all three were written).
std::vector<std::string> WriteRunReports(const TSimulationOrvante2007& simulation);

}  // namespace orvante
