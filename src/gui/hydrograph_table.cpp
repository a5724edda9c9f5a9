// Reads the data rows of a hydrograph file with the locale-free number grammar of the readers.
#include "gui/hydrograph_table.h"

#include "base/errors.h"
#include "data/text_tokens.h"

namespace orvante::gui {

std::vector<THydrographRow> ReadHydrographRows(const std::filesystem::path& file) {
  const TTextCursor text(file.string());
  std::vector<THydrographRow> rows;
  int lineNumber = 0;
  for (const std::string& line : text.Lines()) {
    ++lineNumber;
    // Skipped lines have already been counted, so the number in an error message is the line's
    // number in the file.
    if (line.empty() || line.front() == '#') continue;
    const std::string where = file.string() + ":" + std::to_string(lineNumber) + ": ";
    THydrographRow row{};
    std::size_t column = 0;
    std::size_t pos = 0;
    while (pos < line.size()) {
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      std::size_t end = pos;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      // Only blanks were left, so trailing blanks do not count as a value.
      if (end == pos) break;
      const std::string_view token(line.data() + pos, end - pos);
      // Tested before the value is stored: an eighth token raises the error instead of being
      // written past the end of the row.
      if (column == row.size()) {
        throw EConvertError(where + "more than " + std::to_string(row.size()) +
                            " values, extra value \"" + std::string(token) + "\"");
      }
      const TParsedReal value = ParseRealToken(token);
      if (value.Status != TNumberStatus::Ok) {
        throw EConvertError(where + "\"" + std::string(token) + "\" is not a finite number");
      }
      row[column++] = value.Value;
      pos = end;
    }
    // Catches short lines, also one made of blanks alone: "1 2 3" stops the reading with "3 values
    // where 7 are needed". An error discards the rows read so far, as nothing is returned.
    if (column != row.size()) {
      throw EConvertError(where + std::to_string(column) + " values where " +
                          std::to_string(row.size()) + " are needed");
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace orvante::gui
