// The pieces behind SpreadsheetToLines: the collector of one sheet's cells and the readers
// of the three workbook formats. Rows and columns are counted from 0 (row 0 is row 1 of
// the sheet, column 0 is column A).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvante::sheet {

// The non-empty cells of one sheet, each already in its text form, in any order.
class TSheetText {
 public:
  explicit TSheetText(std::filesystem::path path) : path_(std::move(path)) {}
  // Raises ESpreadsheetError for a value that is not finite (a damaged file).
  void SetNumber(std::size_t row, std::size_t column, double value);
  void SetText(std::size_t row, std::size_t column, const std::string& text);
  // One line per row up to the last row holding a cell; cells joined by ";".
  std::vector<std::string> Lines() const;

 private:
  std::filesystem::path path_;
  std::map<std::size_t, std::map<std::size_t, std::string>> rows_;
};

// A zip archive opened for reading (libzip); raises ESpreadsheetError on failure.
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
  std::filesystem::path path_;
  struct zip* archive_ = nullptr;
};

// Readers of the first sheet; each raises ESpreadsheetError naming the file and the cause.
void ReadXls(const std::filesystem::path& path, TSheetText& sheet);
void ReadXlsx(const TZipArchive& archive, TSheetText& sheet);
void ReadOds(const TZipArchive& archive, TSheetText& sheet);

// The number that a cell's stored value text holds ("0.1", "1E-3"); raises
// ESpreadsheetError, naming `path`, when the text is no number.
double ParseStoredNumber(const std::filesystem::path& path, const std::string& text);

}  // namespace orvante::sheet
