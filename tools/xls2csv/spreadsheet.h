// Conversion of the first sheet of a spreadsheet to semicolon-separated text lines, the
// form in which the catchment and rainfall spreadsheets reach the readers.
//
// One line per sheet row, from the first row of the sheet to the last row holding a value
// (an empty row in between gives an empty line, because the readers stop at the first
// empty line). Cells from column A to the last cell holding a value, joined by ";":
//   - a number: a point as decimal separator; an integral value without a decimal point
//     (12500, -3); any other value in the shortest form that reads back to the same
//     double (0.1, 2.5e-05);
//   - a text: in double quotes, a double quote inside doubled, a line break inside turned
//     into a blank so that a row stays on one line;
//   - an empty cell: nothing between the separators.
// The kind of file is told by its content: an OLE2 compound file is an .xls workbook
// (BIFF, read with FreeXL), a zip archive holding xl/workbook.xml an .xlsx workbook and a
// zip archive holding content.xml an OpenDocument spreadsheet (.ods). A file that is none
// of these is passed through line by line when its name ends in .csv or .txt.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace orvante {

// A spreadsheet that cannot be read; the text names the file and the cause.
class ESpreadsheetError : public EInOutError {
 public:
  ESpreadsheetError(const std::filesystem::path& path, const std::string& cause)
      : EInOutError(path.string() + ": " + cause) {}
};

// The text lines of the first sheet of the spreadsheet at `path`, without line ends.
// Raises ESpreadsheetError when the file cannot be read or is no spreadsheet.
std::vector<std::string> SpreadsheetToLines(const std::filesystem::path& path);

// The text of one numeric cell (see above).
std::string FormatNumberCell(double value);

// The text of one text cell, in double quotes (see above).
std::string FormatTextCell(std::string_view text);

}  // namespace orvante
