// The pieces behind SpreadsheetToLines: the collector of one sheet's cells and the readers
// of the three workbook formats. Rows and columns are counted from 0 (row 0 is row 1 of
// the sheet, column 0 is column A).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvante::sheet {

// The non-empty cells of one sheet, each already in its text form, in any order. Every cell
// is checked against the limits of a converted sheet (spreadsheet.h) before it is stored: the
// cells, text and memory that Lines() will give once it is stored, the ";" before it
// included.
class TSheetText {
 public:
  explicit TSheetText(std::filesystem::path path) : path_(std::move(path)) {}
  // Raises ESpreadsheetError for a value that is not finite (a damaged file) and for a cell
  // beyond a limit.
  void SetNumber(std::size_t row, std::size_t column, double value);
  void SetText(std::size_t row, std::size_t column, const std::string& text);
  // Raises ESpreadsheetError, naming the limit, unless `count` more filled cells fit;
  // readers call it before expanding repeated cells or rows from `row` on.
  void Reserve(std::size_t row, std::size_t count) const;
  // One line per row up to the last row holding a cell; cells joined by ";".
  std::vector<std::string> Lines() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  // What Lines() gives and what the sheet holds: the counts the limits apply to.
  struct TSize {
    std::size_t FilledCells = 0;   // cells stored
    std::size_t EmittedCells = 0;  // cells of the lines: per row, its last column + 1
    std::size_t RowsHeld = 0;      // rows with a stored cell
    std::size_t Lines = 0;         // the last row holding a cell + 1
    std::size_t TextBytes = 0;     // bytes of the stored cell texts
    std::size_t LineBytes() const;
    std::size_t MemoryBytes() const;
  };
  void Store(std::size_t row, std::size_t column, std::string text);
  // The size once `text` is stored in (row, column); raises ESpreadsheetError naming the limit
  // it would exceed.
  TSize SizeWith(std::size_t row, std::size_t column, std::size_t textBytes) const;

  std::filesystem::path path_;
  std::map<std::size_t, std::map<std::size_t, std::string>> rows_;
  TSize size_;
};

// A zip archive opened for reading (libzip); raises ESpreadsheetError on failure. A member
// is read only when its uncompressed size and its compression ratio are within the limits
// of spreadsheet.h, whatever sizes its directory entry claims.
class TZipArchive {
 public:
  explicit TZipArchive(const std::filesystem::path& path);
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  bool Has(const std::string& member) const;
  std::string Read(const std::string& member) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  // Refuses a member whose directory entry gives a size or ratio beyond the limits.
  void CheckMemberSize(const std::string& member, const struct zip_stat& stat) const;

  std::filesystem::path path_;
  struct zip* archive_ = nullptr;
};

// Readers of the first sheet; each raises ESpreadsheetError naming the file and the cause.
// ReadXls reads the workbook (whose bytes are `content`) in a child process with limited
// memory and processor time, so that a damaged workbook cannot harm the caller (see
// xls_reader.cpp), and gives the lines of its first sheet.
std::vector<std::string> ReadXls(const std::filesystem::path& path, const std::string& content);
void ReadXlsx(const TZipArchive& archive, TSheetText& sheet);
void ReadOds(const TZipArchive& archive, TSheetText& sheet);
// Comma-separated text in the dialects of csv_reader.cpp.
void ReadCsv(const std::filesystem::path& path, std::string_view text, TSheetText& sheet);

// The number that a cell's stored value text holds ("0.1", "1E-3"); raises
// ESpreadsheetError, naming `path`, when the text is no number.
double ParseStoredNumber(const std::filesystem::path& path, const std::string& text);

}  // namespace orvante::sheet
