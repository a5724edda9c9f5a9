// Spreadsheets turned into the blank-separated text the readers read, for every client: the
// converter program run on a file (the desktop program's loading), the converter library in
// this process (the command line, calibration), the cleaning pass that turns the converter's
// ";"-separated, quoted cells into blanks, and the check that the cells a row needs are filled.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvante {

// The converter program under the start-up directory.
#ifdef _WIN32
inline constexpr const char* ConverterProgramName = "orvante-xls2csv.exe";
#else
inline constexpr const char* ConverterProgramName = "orvante-xls2csv";
#endif

// True for the files read through the spreadsheet converter (.xls, .xlsx, .ods, .csv).
bool IsSpreadsheet(const std::filesystem::path& path);

// The first sheet of the spreadsheet at path, converted in this process and cleaned
// (CleanConvertedLines). Raises EConvertError or EInOutError with the converter's message.
std::vector<std::string> ConvertedSpreadsheetLines(const std::filesystem::path& path);

// Converts the spreadsheet at sourcePath into startDir/targetName with the converter
// startDir/ConverterProgramName, then cleans the text (CleanConvertedLines). A converter that
// ends with an error raises EInOutError with the converter's own message. Returns the
// converter's lines before cleaning.
std::vector<std::string> ConvertSpreadsheet(const std::filesystem::path& startDir,
                                            const std::filesystem::path& sourcePath,
                                            const std::string& targetName);

// The cleaning pass on converted lines: blanks at both ends removed, every ";" and every
// double quote turned into a blank. No lines give one empty line.
std::vector<std::string> CleanConvertedLines(const std::vector<std::string>& lines);

// The rows of a converted sheet that must hold a number in each of their first cells: from
// row FirstRow (1-based) the first CellCount cells, for Rows rows or, when Rows is 0, up to the
// first empty row.
struct TFilledCells {
  int FirstRow = 1;
  int CellCount = 0;
  int Rows = 0;
};
// The catchment sheet: its header (row 2, ten values) and its element rows (from row 4, 47).
inline constexpr TFilledCells CatchmentHeaderCells{2, 10, 1};
inline constexpr TFilledCells CatchmentElementCells{4, 47, 0};
// The rainfall sheet: time and cumulative depth on every row.
inline constexpr TFilledCells RainfallCells{1, 2, 0};

// Raises EConvertError naming the spreadsheet, the row and the column when a row of `cells`
// has an empty cell among the cells it needs, or fewer cells: the readers take the values of a
// row in turn across line ends, so such a row would silently take its values from the next
// one. `lines` are the converter's lines before cleaning (cells separated by ";"); a text
// without any ";" (a blank-separated text file) is the readers' business.
void CheckFilledCells(const std::vector<std::string>& lines, const TFilledCells& cells,
                      const std::filesystem::path& spreadsheet);

}  // namespace orvante
