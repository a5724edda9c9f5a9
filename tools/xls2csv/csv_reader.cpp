// Comma-separated text (.csv) as spreadsheets and users write it, read into the cells of one
// sheet:
//   - an optional UTF-8 byte-order mark is skipped; a UTF-16 file is refused with the advice
//     to save it as UTF-8;
//   - the separator is the one of ";", tab and "," found outside quotes on the most lines
//     (ties in that order), so that a title with a comma does not split a semicolon file;
//     one found on fewer than half of the non-empty lines is none (a blank-separated text
//     with a stray comma stays one field per line, and the reader names the stray value);
//   - fields follow RFC 4180: a field in double quotes may hold separators, line breaks and
//     doubled quotes;
//   - a field that is a number with a decimal comma ("0,25", "-1,5E-3"), as a spreadsheet in
//     a decimal-comma locale writes it, is that number with a point; a field that is a
//     number is a number cell, any other field a text cell (see spreadsheet.h);
//   - in a comma-separated file, a field of two or more blank-separated numbers ("5 0,1")
//     is refused: it is a blank-separated text with decimal commas, which commas would
//     silently cut into other values.
// Line ends may be LF, CR LF or CR.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/number_tokens.h"
#include "sheet_readers.h"
#include "spreadsheet.h"

namespace orvante::sheet {

namespace {

constexpr std::array<char, 3> Separators{';', '\t', ','};

constexpr char NoSeparator = '\0';

// The separator found outside quotes on the most lines of text, or NoSeparator when none is
// found on half of the non-empty lines.
char DetectSeparator(std::string_view text) {
  std::array<std::size_t, Separators.size()> lineCounts{};
  std::array<bool, Separators.size()> onLine{};
  std::size_t nonEmptyLines = 0;
  bool lineHasText = false;
  bool quoted = false;
  const auto endLine = [&] {
    for (std::size_t i = 0; i < Separators.size(); ++i) {
      if (onLine[i]) ++lineCounts[i];
      onLine[i] = false;
    }
    if (lineHasText) ++nonEmptyLines;
    lineHasText = false;
  };
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == '\n' || c == '\r')) {
      endLine();
    } else if (!quoted) {
      for (std::size_t i = 0; i < Separators.size(); ++i)
        onLine[i] = onLine[i] || c == Separators[i];
    }
    lineHasText = lineHasText || !IsBlank(c);
  }
  endLine();
  std::size_t best = 0;
  for (std::size_t i = 1; i < Separators.size(); ++i) {
    if (lineCounts[i] > lineCounts[best]) best = i;
  }
  return 2 * lineCounts[best] >= nonEmptyLines && lineCounts[best] > 0 ? Separators[best]
                                                                       : NoSeparator;
}

// A number written with a decimal comma: sign, digits, one comma, digits, optional exponent.
bool IsDecimalCommaNumber(std::string_view field) {
  const auto comma = field.find(',');
  if (comma == std::string_view::npos || field.find(',', comma + 1) != std::string_view::npos) {
    return false;
  }
  std::string withPoint(field);
  withPoint[comma] = '.';
  return ParseRealToken(withPoint).Status == TNumberStatus::Ok;
}

bool IsNumber(std::string_view field) {
  return ParseRealToken(field).Status == TNumberStatus::Ok || IsDecimalCommaNumber(field);
}

// True for a field of two or more blank-separated numbers.
bool HoldsSeveralNumbers(std::string_view field) {
  int count = 0;
  for (std::size_t at = 0; at < field.size();) {
    const std::size_t end = std::min(field.find(' ', at), field.size());
    const std::string_view token = TrimBlanks(field.substr(at, end - at));
    if (!token.empty()) {
      if (!IsNumber(token)) return false;
      ++count;
    }
    at = end + 1;
  }
  return count >= 2;
}

// Stores one field, trimmed of blanks, as a number or a text cell; an empty field is no cell.
void StoreField(TSheetText& sheet, char separator, std::size_t row, std::size_t column,
                std::string_view raw, bool wasQuoted) {
  const std::string_view field = wasQuoted ? raw : TrimBlanks(raw);
  if (field.empty()) return;
  if (separator == ',' && !wasQuoted && HoldsSeveralNumbers(field)) {
    throw ESpreadsheetError(
        sheet.path(), "line " + std::to_string(row + 1) + ", field " + std::to_string(column + 1) +
                          ": \"" + std::string(field) +
                          "\" holds blank-separated numbers in a comma-separated file: is it "
                          "blank-separated text with decimal commas? Write decimal points, or "
                          "separate every value with \";\"");
  }
  const TParsedReal number = ParseRealToken(field);
  if (number.Status == TNumberStatus::Ok) {
    sheet.SetNumber(row, column, number.Value);
  } else if (IsDecimalCommaNumber(field)) {
    std::string withPoint(field);
    withPoint[withPoint.find(',')] = '.';
    sheet.SetNumber(row, column, ParseRealToken(withPoint).Value);
  } else {
    sheet.SetText(row, column, std::string(field));
  }
}

}  // namespace

void ReadCsv(const std::filesystem::path& path, std::string_view text, TSheetText& sheet) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    throw ESpreadsheetError(path,
                            "a UTF-16 text file: save it as \"CSV UTF-8\" or as CSV in the "
                            "spreadsheet's default character set");
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const char separator = DetectSeparator(text);

  std::size_t row = 0;
  std::size_t column = 0;
  std::string field;
  bool quoted = false;     // inside a quoted field
  bool wasQuoted = false;  // the current field began with a quote
  std::size_t quoteRow = 0;
  const auto endField = [&] {
    StoreField(sheet, separator, row, column, field, wasQuoted);
    field.clear();
    wasQuoted = false;
    ++column;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && TrimBlanks(field).empty()) {
      field.clear();
      quoted = wasQuoted = true;
      quoteRow = row;
    } else if (c == separator) {
      endField();
    } else if (c == '\n' || c == '\r') {
      endField();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++row;
      column = 0;
    } else {
      field += c;
    }
  }
  if (quoted) {
    throw ESpreadsheetError(path, "a quoted field that starts in row " +
                                      std::to_string(quoteRow + 1) +
                                      " has no closing double quote");
  }
  if (!field.empty() || column > 0) endField();
}

}  // namespace orvante::sheet
