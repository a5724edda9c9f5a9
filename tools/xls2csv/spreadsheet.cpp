// Text form of spreadsheet cells, the collector of one sheet and the choice of the reader
// by the file's content (see spreadsheet.h for the text form).
#include "spreadsheet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/number_format.h"
#include "sheet_readers.h"

namespace orvante {

// Turns a spreadsheet file into lines of text. SpreadsheetToLines loads the file, picks a reader
// by its leading bytes and falls back on the extension only when these match no known signature.
// Readers that are given the collector hand it cells through SetNumber and SetText, which format
// the value and pass it to Store; Store checks the limits and then updates rows_ and size_
// together. Lines() takes its length from size_ and its text from rows_, so the two must agree.
// The .xls and .txt branches return their lines without using the collector.
std::string FormatNumberCell(double value) {
  // Integral values below 2^63 in plain decimal, so that integer fields read them as
  // integers (1e6 would otherwise print as "1e+06").
  constexpr double integerLimit = 9223372036854775808.0;
  // The range test must come before the cast, because converting a double outside the range of
  // long long is undefined. -0.0 passes too and becomes the integer 0.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < integerLimit) {
    return FormatInteger(static_cast<long long>(value));
  }
  return FormatRoundTrip(value);
}

// Line breaks become blanks so that a cell cannot spread over two output lines: a"b, CR LF, c
// gives "a""b c" in quotes. Empty text still gives a pair of quotes, so it counts as a filled
// cell.
std::string FormatTextCell(std::string_view text) {
  std::string cell = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      cell += "\"\"";
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF: one blank
      cell += ' ';
    } else {
      cell += c;
    }
  }
  cell += '"';
  return cell;
}

namespace sheet {

namespace {

std::string CellName(std::size_t row, std::size_t column) {
  return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

}  // namespace

// Memory, in bytes of a 64-bit build, of one stored cell (a node of its row's map with the
// cell's text object), one held row (a node of the sheet's map with the row's map) and one line
// of Lines() (its text object and the allocator's share of its text).
constexpr std::size_t CellHeldBytes = 96;
constexpr std::size_t RowHeldBytes = 96;
constexpr std::size_t LineObjectBytes = 48;

std::size_t TSheetText::TSize::LineBytes() const {
  // Cannot wrap below zero, as each held row emits at least one cell. A single cell in column 2
  // emits 3 cells for 1 row, hence 2 separators.
  const std::size_t separators = EmittedCells - RowsHeld;  // a ";" before every cell but the first
  return TextBytes + separators + Lines;                   // a line end after every line
}

std::size_t TSheetText::TSize::MemoryBytes() const {
  // TextBytes counts twice, here and inside LineBytes(), because Lines() builds its copy while
  // rows_ still holds the cells.
  return FilledCells * CellHeldBytes + RowsHeld * RowHeldBytes + TextBytes +
         Lines * LineObjectBytes + LineBytes();
}

void TSheetText::Reserve(std::size_t row, std::size_t count) const {
  // Subtracting keeps a huge count from overflowing a sum; SizeWith keeps EmittedCells within
  // MaxSheetCells, so the difference cannot wrap. Nothing is recorded here: the cells are counted
  // when they are stored.
  if (count > MaxSheetCells - size_.EmittedCells) {
    throw ESpreadsheetError(path_, "refused: more than " + std::to_string(MaxSheetCells) +
                                       " cells to write (from row " + std::to_string(row + 1) +
                                       " on), the limit of a converted sheet");
  }
}

TSheetText::TSize TSheetText::SizeWith(std::size_t row, std::size_t column,
                                       std::size_t textBytes) const {
  // Works on a copy, so a refused cell leaves the sheet's own counts as they were.
  TSize size = size_;
  std::size_t replaced = 0;  // bytes of the text the cell held before
  const auto cells = rows_.find(row);
  if (cells == rows_.end()) {
    ++size.RowsHeld;
    size.EmittedCells += column + 1;
    ++size.FilledCells;
  } else {
    const std::size_t lastColumn = cells->second.rbegin()->first;
    // Only a cell past the row's end lengthens it: after column 3, column 7 adds 4 cells. A cell
    // that fills a gap adds none, since its place was already counted as an empty one.
    if (column > lastColumn) size.EmittedCells += column - lastColumn;
    const auto cell = cells->second.find(column);
    if (cell == cells->second.end()) {
      ++size.FilledCells;
    } else {
      replaced = cell->second.size();
    }
  }
  // A cell set twice keeps only its latest text, so the old bytes leave the total before the new
  // ones enter.
  size.TextBytes = size.TextBytes - replaced + textBytes;
  size.Lines = std::max(size.Lines, row + 1);
  const std::string at = " (at " + CellName(row, column) +
                         ", the empty cells before it in its row counted), the limit of a "
                         "converted sheet";
  if (size.EmittedCells > MaxSheetCells) {
    throw ESpreadsheetError(
        path_, "refused: more than " + std::to_string(MaxSheetCells) + " cells to write" + at);
  }
  if (size.LineBytes() > MaxSheetTextBytes) {
    throw ESpreadsheetError(path_, "refused: more than " + std::to_string(MaxSheetTextBytes) +
                                       " bytes of converted text" + at);
  }
  if (size.MemoryBytes() > MaxSheetMemoryBytes) {
    throw ESpreadsheetError(path_, "refused: converting it needs more than " +
                                       std::to_string(MaxSheetMemoryBytes) + " bytes of memory" +
                                       at);
  }
  return size;
}

void TSheetText::Store(std::size_t row, std::size_t column, std::string text) {
  // Checked first, so that row + 1 and column + 1 in SizeWith stay small and a stray row index
  // cannot inflate the line count.
  if (row >= MaxSheetRows || column >= MaxSheetColumns) {
    throw ESpreadsheetError(path_, "refused: a cell in " + CellName(row, column) + ", beyond the " +
                                       std::to_string(MaxSheetRows) + " rows and " +
                                       std::to_string(MaxSheetColumns) + " columns of a sheet");
  }
  // The size is taken before the text is moved away, and size_ changes only after the cell is
  // stored.
  const TSize size = SizeWith(row, column, text.size());
  rows_[row][column] = std::move(text);
  size_ = size;
}

void TSheetText::SetNumber(std::size_t row, std::size_t column, double value) {
  if (!std::isfinite(value)) {
    throw ESpreadsheetError(path_, "damaged spreadsheet: the numeric cell in " +
                                       CellName(row, column) + " holds no finite number");
  }
  Store(row, column, FormatNumberCell(value));
}

void TSheetText::SetText(std::size_t row, std::size_t column, const std::string& text) {
  // Measures the raw text; the added quotes and doubled quotes count only towards the totals of
  // the sheet.
  if (text.size() > MaxCellTextBytes) {
    throw ESpreadsheetError(path_, "refused: the cell in " + CellName(row, column) +
                                       " holds more than " + std::to_string(MaxCellTextBytes) +
                                       " bytes of text, the limit of a cell");
  }
  Store(row, column, FormatTextCell(text));
}

std::vector<std::string> TSheetText::Lines() const {
  std::vector<std::string> lines;
  if (rows_.empty()) return lines;
  // lines[row] below is unchecked and relies on size_.Lines being above every stored row. Rows
  // without cells stay empty lines.
  lines.resize(size_.Lines);
  for (const auto& [row, cells] : rows_) {
    std::string& line = lines[row];
    std::size_t column = 0;
    for (const auto& [cellColumn, text] : cells) {
      // column stays on the cell just written, so the next cell supplies the separators between
      // them: cells in columns 0 and 3 get three ";". Nothing follows the last cell.
      for (; column < cellColumn; ++column) line += ';';
      line += text;
    }
  }
  return lines;
}

double ParseStoredNumber(const std::filesystem::path& path, const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  double value = 0.0;
  if (first != std::string::npos) {
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto result = std::from_chars(begin, end, value);
    // from_chars ignores the locale but stops at the first character it cannot use, so the end
    // test refuses "12abc". It also accepts "inf" and "nan", which isfinite refuses. Blank text
    // skips this block and is refused below.
    if (result.ec == std::errc() && result.ptr == end && std::isfinite(value)) return value;
  }
  throw ESpreadsheetError(
      path, "damaged spreadsheet: the numeric cell value \"" + text + "\" is not a number");
}

}  // namespace sheet

namespace {

enum class TFileKind { Ole2, Zip, Other };

TFileKind KindOfContent(const std::string& start) {
  static const std::string ole2Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (start.rfind(ole2Signature, 0) == 0) return TFileKind::Ole2;
  // The second signature is that of a zip archive without members.
  if (start.rfind("PK\x03\x04", 0) == 0 || start.rfind("PK\x05\x06", 0) == 0) {
    return TFileKind::Zip;
  }
  return TFileKind::Other;
}

std::string LowerExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char may hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The lines of a text file, without their LF or CR LF ends.
std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line end opens no further line: "a\nb\n" gives two lines, while "a\n\n" gives "a" and
  // an empty one.
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The whole file; refused beyond MaxFileBytes before anything is read.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ESpreadsheetError(path, std::string("cannot open: ") + std::strerror(errno));
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // A size that cannot be determined is no error here; the loop below applies the limit again to
  // the bytes actually read.
  if (!ec && size > MaxFileBytes) {
    throw ESpreadsheetError(path, "refused: the file has " + std::to_string(size) +
                                      " bytes, more than the limit of " +
                                      std::to_string(MaxFileBytes) + " for a spreadsheet");
  }
  std::string content;
  char buffer[65536];
  // The last, partial read sets the fail state yet delivers bytes, so gcount() keeps them: 70000
  // bytes arrive as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > MaxFileBytes) {
      throw ESpreadsheetError(path, "refused: the file has more than " +
                                        std::to_string(MaxFileBytes) +
                                        " bytes, the limit for a spreadsheet");
    }
  }
  // Reaching the end sets eof and fail but not bad, so only a real read error raises this.
  if (in.bad()) throw ESpreadsheetError(path, std::string("cannot read: ") + std::strerror(errno));
  return content;
}

}  // namespace

std::vector<std::string> SpreadsheetToLines(const std::filesystem::path& path) {
  std::error_code ec;
  // With ec the test does not throw; a path that does not exist passes on to the open error in
  // ReadWholeFile.
  if (std::filesystem::is_directory(path, ec)) {
    throw ESpreadsheetError(path, "is a directory, not a spreadsheet");
  }
  const std::string content = ReadWholeFile(path);

  sheet::TSheetText sheet(path);
  // Content goes before the name, so a zip workbook named .csv is still read as a workbook.
  switch (KindOfContent(content.substr(0, 8))) {
    case TFileKind::Ole2:
      return sheet::ReadXls(path, content);
    case TFileKind::Zip: {
      const sheet::TZipArchive archive(path);
      if (archive.Has("xl/workbook.xml")) {
        sheet::ReadXlsx(archive, sheet);
      } else if (archive.Has("content.xml")) {
        sheet::ReadOds(archive, sheet);
      } else {
        throw ESpreadsheetError(
            path, "a zip archive that holds neither an .xlsx workbook nor an .ods spreadsheet");
      }
      break;
    }
    case TFileKind::Other:
      if (LowerExtension(path) == ".txt") return SplitLines(content);
      if (LowerExtension(path) == ".csv") {
        sheet::ReadCsv(path, content, sheet);
        break;
      }
      throw ESpreadsheetError(path,
                              "not a spreadsheet: the converter reads .xls, .xlsx and .ods "
                              "workbooks and .csv or .txt text files");
  }
  return sheet.Lines();
}

}  // namespace orvante
