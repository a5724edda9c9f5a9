// Spreadsheet conversion and cleaning (see spreadsheet_loading.h).
#include "services/spreadsheet_loading.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>

#include "base/errors.h"
#include "data/element_columns.h"
#include "data/text_tokens.h"
#include "services/file_operations.h"
#include "spreadsheet.h"

namespace orvante {

namespace {

// The lines of a text file without their line ends (LF or CR LF).
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  // Binary mode leaves line ends untranslated, so "a\r\n" arrives as "a\r" and loses its CR below.
  // A last line without a line end is still returned, and an empty file gives no lines.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("cannot open " + path.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Reaching the end of the file sets only eofbit and failbit; badbit alone tells a real read
  // error from the normal end of the loop.
  if (in.bad()) throw EInOutError("cannot read " + path.string());
  return lines;
}

// Writes the lines with CR LF line ends, replacing the file.
void WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still sets the
  // stream state tested next.
  out.close();
  if (!out) throw EInOutError("cannot write " + path.string());
}

// The converter's message on standard error, blanks and line ends at both ends removed.
std::string ConverterMessage(const std::filesystem::path& errorsPath, int status) {
  std::ifstream in(errorsPath, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto first = text.find_first_not_of(" \t\r\n");
  // A file that is blank, or that could not be opened, yields no text; the exit status then stands
  // in, so the exception never has an empty message.
  if (first == std::string::npos) {
    return std::string(ConverterProgramName) + " ended with exit status " + std::to_string(status);
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The ";"-separated cells of a converter line.
std::vector<std::string_view> SplitCells(std::string_view line) {
  // Empty cells are kept: "1;;3" gives "1", "" and "3", a trailing ";" adds an empty cell, and an
  // empty line gives one empty cell. The views point into the caller's text, which must outlive
  // them.
  std::vector<std::string_view> cells;
  for (;;) {
    const std::size_t end = line.find(';');
    cells.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return cells;
    line.remove_prefix(end + 1);
  }
}

}  // namespace

bool IsSpreadsheet(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The cast through unsigned char matters: tolower is undefined for negative char values, which
  // bytes beyond ASCII can have.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".xls" || extension == ".xlsx" || extension == ".ods" || extension == ".csv";
}

std::vector<std::string> ConvertedSpreadsheetLines(const std::filesystem::path& path) {
  return CleanConvertedLines(SpreadsheetToLines(path));
}

std::vector<std::string> CleanConvertedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> cleaned;
  for (const std::string& line : lines) {
    // Trimming comes before the replacement, so separators and quotes at the ends turn into blanks
    // that stay: "1;2;" becomes "1 2 ". Empty cells leave nothing but blanks, so column positions
    // are lost here.
    std::string text = ReplaceChar(ReplaceChar(TrimBlanks(line), ';', ' '), '"', ' ');
    cleaned.push_back(std::move(text));
  }
  if (cleaned.empty()) cleaned.emplace_back();
  return cleaned;
}

std::vector<std::string> ConvertSpreadsheet(const std::filesystem::path& startDir,
                                            const std::filesystem::path& sourcePath,
                                            const std::string& targetName) {
  const std::filesystem::path target = startDir / targetName;
  const std::filesystem::path scratch = startDir / "file_out.tmp";
  const std::filesystem::path errors = startDir / "xls2csv_errors.tmp";
  std::error_code ignored;
  // An earlier conversion's text must not be mistaken for this one's if the converter writes
  // nothing. A missing target is no error.
  std::filesystem::remove(target, ignored);

  // The converter runs in the start-up directory: a relative path is made whole first.
  const int status =
      RunProgram(startDir / ConverterProgramName, {std::filesystem::absolute(sourcePath).string()},
                 TRedirection{target, errors});
  // The message is read before its file is removed, and the exception is thrown only after that,
  // so a failed conversion leaves no error file behind.
  const std::string message = status != 0 ? ConverterMessage(errors, status) : std::string();
  std::filesystem::remove(errors, ignored);
  if (status != 0) throw EInOutError(message);

  // The cleaned text goes through the scratch file and back into the target.
  std::vector<std::string> converted = ReadLines(target);
  WriteLines(scratch, CleanConvertedLines(converted));
  WriteLines(target, ReadLines(scratch));
  std::filesystem::remove(scratch, ignored);
  // The lines from before cleaning are returned because CheckFilledCells needs the ";" separators,
  // which the target file no longer has.
  return converted;
}

void CheckFilledCells(const std::vector<std::string>& lines, const TFilledCells& cells,
                      const std::filesystem::path& spreadsheet) {
  // A blank-separated text file (no ";" anywhere) is the readers' business.
  if (std::none_of(lines.begin(), lines.end(),
                   [](const std::string& line) { return line.find(';') != std::string::npos; })) {
    return;
  }
  // Rows are 1-based and the range is cut at the last line: FirstRow 2 with Rows 1 gives last = 2,
  // but 1 for a one-line sheet, and then the loop checks nothing. Rows 0 runs to the end of the
  // sheet or the first empty row.
  const int lineCount = static_cast<int>(lines.size());
  const int last =
      cells.Rows > 0 ? std::min(cells.FirstRow + cells.Rows - 1, lineCount) : lineCount;
  for (int row = cells.FirstRow; row <= last; ++row) {
    const std::string& line = lines[row - 1];
    // The line is cleaned first, so a row of nothing but separators, quotes and blanks, such as
    // ";;;", counts as empty. With a fixed number of rows such a row is passed over without an
    // error.
    if (TrimBlanks(CleanConvertedLines({line}).front()).empty()) {
      if (cells.Rows == 0) break;  // the first empty row ends the table
      continue;
    }
    const std::vector<std::string_view> found = SplitCells(line);
    for (int column = 1; column <= cells.CellCount; ++column) {
      // The size test must come first: it keeps found[column - 1] in bounds when the row has fewer
      // cells than required. A cell holding only quotes and blanks counts as empty too, so "1;;3"
      // with three cells needed fails at column 2.
      const bool empty = column > static_cast<int>(found.size()) ||
                         TrimBlanks(ReplaceChar(found[column - 1], '"', ' ')).empty();
      if (!empty) continue;
      std::string what = "column " + std::to_string(column);
      // The column table describes element rows only, so a field name is added just when the row
      // needs as many cells as that table has columns, and only if the column's name is not an
      // empty string.
      if (cells.CellCount == ElementColumnCount && *ElementColumns()[column - 1].Field != 0) {
        what += std::string(" (") + ElementColumns()[column - 1].Field + ")";
      }
      throw EConvertError(spreadsheet.string() + ": row " + std::to_string(row) + ", " + what +
                          ": the cell is empty; each of the first " +
                          std::to_string(cells.CellCount) +
                          " cells of this row must hold a number");
    }
  }
}

}  // namespace orvante
