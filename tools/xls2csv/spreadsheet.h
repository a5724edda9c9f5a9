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
// of these is read as comma-separated text when its name ends in .csv (the dialects of
// csv_reader.cpp: ";", tab or "," separated, RFC 4180 quotes, UTF-8 byte-order mark,
// decimal commas) and passed through line by line when it ends in .txt.
//
// Limits: a spreadsheet is refused, with a message that names the limit, when its first
// sheet has more rows or columns than a sheet of Excel or LibreOffice can hold, a cell text
// longer than MaxCellTextBytes, or when what the conversion would emit goes beyond a limit:
// more than MaxSheetCells cells (the empty cells before a row's last filled cell count, as
// each is emitted as a ";"), more than MaxSheetTextBytes of converted text (cell texts,
// separators and line ends), or more than MaxSheetMemoryBytes of memory for the cells held
// and the lines made of them; and an .xlsx or .ods container when a member it needs
// uncompresses beyond MaxMemberBytes or at a ratio above MaxCompressionRatio (a zip bomb).
// Every cell is counted before it is stored, so a refused sheet never held more than the
// limits allow. A file larger than MaxFileBytes is refused before it is read. The limits are
// far above the largest catchment (301 rows of 47 values) and rainfall files, and keep a
// conversion within about 200 MB of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/visible_text.h"

namespace orvante {

inline constexpr std::size_t MaxSheetRows = 1048576;  // the largest sheet of Excel and Calc
inline constexpr std::size_t MaxSheetColumns = 16384;
inline constexpr std::size_t MaxSheetCells = 1000000;            // emitted cells, padding too
inline constexpr std::size_t MaxCellTextBytes = 32767 * 4;       // Excel's cell: 32,767 characters
inline constexpr std::size_t MaxSheetTextBytes = 32u << 20;      // converted text of the sheet
inline constexpr std::size_t MaxSheetMemoryBytes = 128u << 20;   // cells held and lines made
inline constexpr std::uintmax_t MaxFileBytes = 64u << 20;        // the spreadsheet file itself
inline constexpr std::uint64_t MaxMemberBytes = 16u << 20;       // one uncompressed zip member
inline constexpr double MaxCompressionRatio = 100.0;             // uncompressed / compressed
inline constexpr std::uint64_t RatioFreeMemberBytes = 1u << 20;  // smaller members: any ratio

// A spreadsheet that cannot be read; the text names the file and the cause, control bytes of
// either (a cell's text, a name) shown as escapes (VisibleText).
class ESpreadsheetError : public EInOutError {
 public:
  ESpreadsheetError(const std::filesystem::path& path, const std::string& cause)
      : EInOutError(VisibleText(path.string() + ": " + cause)) {}
};

// The text lines of the first sheet of the spreadsheet at `path`, without line ends.
// Raises ESpreadsheetError when the file cannot be read or is no spreadsheet.
std::vector<std::string> SpreadsheetToLines(const std::filesystem::path& path);

// The text of one numeric cell (see above).
std::string FormatNumberCell(double value);

// The text of one text cell, in double quotes (see above).
std::string FormatTextCell(std::string_view text);

}  // namespace orvante
