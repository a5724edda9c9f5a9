// The loading window's logic: file dialog, spreadsheet conversion with the external converter,
// the cleaning pass that turns the converter's ";"-separated, quoted cells into blank-separated
// text for the readers, and the two readers.
#include "app/loading_window.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

#include "app/file_operations.h"
#include "base/errors.h"
#include "data/element_columns.h"
#include "data/readers.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

// The lines of a text file without their line ends (LF or CR LF).
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("cannot open " + path.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (in.bad()) throw EInOutError("cannot read " + path.string());
  return lines;
}

// Writes the lines with CR LF line ends, replacing the file.
void WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  out.close();
  if (!out) throw EInOutError("cannot write " + path.string());
}

// The converter's message on standard error, blanks and line ends at both ends removed.
std::string ConverterMessage(const std::filesystem::path& errorsPath, int status) {
  std::ifstream in(errorsPath, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return std::string(ConverterProgramName) + " ended with exit status " + std::to_string(status);
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The file dialog's filter: the spreadsheets the converter reads and .csv first, then any file.
std::string SpreadsheetFilter(const std::string& caption) {
  const std::string masks = "*.xls;*.xlsx;*.ods;*.csv";
  return caption + " (" + masks + ")|" + masks + "|anyfile |*.*";
}

// The ";"-separated cells of a converter line.
std::vector<std::string_view> SplitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  for (;;) {
    const std::size_t end = line.find(';');
    cells.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return cells;
    line.remove_prefix(end + 1);
  }
}

// A reader's message about the converted text `converted` made to name the spreadsheet:
// "converted:12: text" reads "spreadsheet: row 12: text", and any other mention of the
// converted text names the spreadsheet.
std::string NameSpreadsheet(std::string message, const std::string& converted,
                            const std::string& spreadsheet) {
  const auto replaceAll = [&message](const std::string& from, const std::string& to) {
    for (auto at = message.find(from); at != std::string::npos; at = message.find(from, at)) {
      message.replace(at, from.size(), to);
      at += to.size();
    }
  };
  replaceAll(converted + ":", spreadsheet + ": row ");
  replaceAll(converted, spreadsheet);
  return message;
}

}  // namespace

std::vector<std::string> CleanConvertedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> cleaned;
  for (const std::string& line : lines) {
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
  std::filesystem::remove(target, ignored);

  // The converter runs in the start-up directory: a relative path is made whole first.
  const int status =
      RunProgram(startDir / ConverterProgramName, {std::filesystem::absolute(sourcePath).string()},
                 TRedirection{target, errors});
  const std::string message = status != 0 ? ConverterMessage(errors, status) : std::string();
  std::filesystem::remove(errors, ignored);
  if (status != 0) throw EInOutError(message);

  // The cleaned text goes through the scratch file and back into the target.
  std::vector<std::string> converted = ReadLines(target);
  WriteLines(scratch, CleanConvertedLines(converted));
  WriteLines(target, ReadLines(scratch));
  std::filesystem::remove(scratch, ignored);
  return converted;
}

void CheckFilledCells(const std::vector<std::string>& lines, const TFilledCells& cells,
                      const std::filesystem::path& spreadsheet) {
  // A blank-separated text file (no ";" anywhere) is the readers' business.
  if (std::none_of(lines.begin(), lines.end(),
                   [](const std::string& line) { return line.find(';') != std::string::npos; })) {
    return;
  }
  const int lineCount = static_cast<int>(lines.size());
  const int last =
      cells.Rows > 0 ? std::min(cells.FirstRow + cells.Rows - 1, lineCount) : lineCount;
  for (int row = cells.FirstRow; row <= last; ++row) {
    const std::string& line = lines[row - 1];
    if (TrimBlanks(CleanConvertedLines({line}).front()).empty()) {
      if (cells.Rows == 0) break;  // the first empty row ends the table
      continue;
    }
    const std::vector<std::string_view> found = SplitCells(line);
    for (int column = 1; column <= cells.CellCount; ++column) {
      const bool empty = column > static_cast<int>(found.size()) ||
                         TrimBlanks(ReplaceChar(found[column - 1], '"', ' ')).empty();
      if (!empty) continue;
      std::string what = "column " + std::to_string(column);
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

namespace {

// Reads the converted text at startDir/targetName with reader after checking its rows; a
// reader's message names the spreadsheet and its row instead of the converted text. Returns
// the lines the reader read, for the input check.
template <class Record, class Reader>
std::vector<std::string> ReadConverted(Record& record, const std::filesystem::path& startDir,
                                       const std::filesystem::path& spreadsheet,
                                       const std::string& targetName,
                                       std::initializer_list<TFilledCells> cells, Reader reader) {
  const std::vector<std::string> lines = ConvertSpreadsheet(startDir, spreadsheet, targetName);
  for (const TFilledCells& part : cells) CheckFilledCells(lines, part, spreadsheet);
  const std::string converted = (startDir / targetName).string();
  try {
    TTextCursor text(converted);
    std::vector<std::string> read = text.Lines();
    reader(record, std::move(text));
    return read;
  } catch (const EOrvanteError& error) {
    throw EConvertError(NameSpreadsheet(error.what(), converted, spreadsheet.string()));
  }
}

}  // namespace

bool TLoadingWindow::myOpen_dialog(const std::string& title, const std::string& filter,
                                   std::filesystem::path& fileName, int filterIndex,
                                   const std::string& defaultExtension) {
  const TOpenDialogRequest request{title, filter, filterIndex, defaultExtension,
                                   std::filesystem::current_path()};
  const std::optional<std::filesystem::path> picked = View.OpenFileDialog(request);
  if (!picked) {
    View.ShowMessage("File loading Aborted!");
    return false;
  }
  fileName = std::string(TrimBlanks(picked->string()));
  return true;
}

void TLoadingWindow::LoadCatchment() {
  std::filesystem::path fileName = State.CatchmentFileName;
  if (!myOpen_dialog("Catchment/Simulation data structire loading", SpreadsheetFilter("catchment"),
                     fileName, 1, "xls")) {
    State.CatchmentLoaded = false;
    return;
  }
  State.CatchmentFileName = fileName;
  // The new record replaces the loaded one only once it has been read whole.
  auto catchment = std::make_unique<TCatchment>();
  std::vector<std::string> lines = ReadConverted(
      *catchment, State.StartDir, fileName, "temp_catch.csv",
      {CatchmentHeaderCells, CatchmentElementCells},
      [](TCatchment& record, TTextCursor text) { ReadCatchment(record, std::move(text)); });
  State.Catchment = std::move(catchment);
  State.Sources.CatchmentName = fileName.string();
  State.Sources.CatchmentLines = std::move(lines);
  Edit1 = fileName.string();
  State.CatchmentLoaded = true;
  Label3 = Loaded;
  View.Refresh();
}

void TLoadingWindow::LoadRainfall() {
  std::filesystem::path fileName = State.RainfallFileName;
  if (!myOpen_dialog("Rainfall event data loading", SpreadsheetFilter("rainfall"), fileName, 1,
                     "xls")) {
    State.RainfallLoaded = false;
    return;
  }
  State.RainfallFileName = fileName;
  auto event = std::make_unique<TEvent>();
  ReadConverted(*event, State.StartDir, fileName, "temp_rain.csv", {RainfallCells},
                [](TEvent& record, TTextCursor text) { ReadRainfall(record, std::move(text)); });
  State.Event = std::move(event);
  State.Sources.RainfallName = fileName.string();
  Edit2 = fileName.string();
  State.RainfallLoaded = true;
  Label4 = Loaded;
  View.Refresh();
}

void TLoadingWindow::CheckCatchment() {
  View.ShowMessage("not active yet!");
}

}  // namespace orvante
