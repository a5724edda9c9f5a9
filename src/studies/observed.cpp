// Reading of the observed CSV file: column titles quantity_unit, values converted to the
// working units of the comparison, missing values kept as empty entries.
#include "studies/observed.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "base/number_format.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

// What a column holds: the time, a series of one quantity, or one of the two totals.
enum class TColumnRole { Time, Series, RunoffVolume, SoilLoss };

// Name is compared with the lower-cased rest of the title, so it has to be written in lower case.
// Factor converts by multiplication alone: 30 in a column time_s becomes 30 * 1/60 = 0.5 min.
struct TUnit {
  const char* Name;
  double Factor;  // multiplies a value in this unit into the working unit
  bool Volume;    // a concentration unit of volume per volume
};

// Prefix is matched against a lower-cased title, so it must be lower case too. Quantity is read
// only where Role is Series; the time and the totals carry Discharge merely to fill the field.
struct TColumnFamily {
  const char* Prefix;  // the title up to the unit, with its underscore
  TColumnRole Role;
  TQuantity Quantity;  // for the series; MassConcentration / VolumeConcentration by unit
  std::vector<TUnit> Units;
};

// The table is built on the first call and shared from then on, so references into it stay valid.
// ParseTitle settles on the first family whose prefix fits, so a prefix that begins another one
// would have to stand after the longer one.
const std::vector<TColumnFamily>& Families() {
  static const std::vector<TColumnFamily> families = {
      {"time_",
       TColumnRole::Time,
       TQuantity::Discharge,
       {{"min", 1.0, false}, {"s", 1.0 / 60.0, false}, {"h", 60.0, false}}},
      {"discharge_",
       TColumnRole::Series,
       TQuantity::Discharge,
       {{"m3_s", 1.0, false},
        {"m3_min", 1.0 / 60.0, false},
        {"m3_h", 1.0 / 3600.0, false},
        {"l_s", 1e-3, false},
        {"l_min", 1e-3 / 60.0, false},
        {"l_h", 1e-3 / 3600.0, false}}},
      {"runoff_",
       TColumnRole::Series,
       TQuantity::RunoffRate,
       {{"mm_h", 1.0, false}, {"mm_min", 60.0, false}}},
      {"concentration_",
       TColumnRole::Series,
       TQuantity::MassConcentration,
       {{"g_l", 1.0, false}, {"kg_m3", 1.0, false}, {"mg_l", 1e-3, false}, {"m3_m3", 1.0, true}}},
      {"sediment_",
       TColumnRole::Series,
       TQuantity::SedimentDischarge,
       {{"kg_s", 1.0, false},
        {"kg_min", 1.0 / 60.0, false},
        {"kg_h", 1.0 / 3600.0, false},
        {"g_s", 1e-3, false},
        {"g_min", 1e-3 / 60.0, false}}},
      {"total_runoff_",
       TColumnRole::RunoffVolume,
       TQuantity::Discharge,
       {{"m3", 1.0, false}, {"l", 1e-3, false}}},
      {"soil_loss_",
       TColumnRole::SoilLoss,
       TQuantity::Discharge,
       {{"kg", 1.0, false}, {"g", 1e-3, false}, {"t", 1000.0, false}}},
  };
  return families;
}

// A column of the header as the parser uses it.
struct THeaderColumn {
  TColumnRole Role = TColumnRole::Series;
  TQuantity Quantity = TQuantity::Discharge;
  double Factor = 1.0;
  std::string Title;
  std::size_t SeriesIndex = 0;  // index into TObservedSeries::Columns for a series
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string UnitList(const TColumnFamily& family) {
  std::string list;
  for (const TUnit& unit : family.Units)
    list += (list.empty() ? "" : ", ") + std::string(unit.Name);
  return list;
}

// Messages count columns from 1, so index 0 reads as "column 1".
std::string ColumnText(std::size_t index, const std::string& title) {
  return "column " + FormatInteger(static_cast<long long>(index + 1)) + " " + Quoted(title);
}

// The role, quantity and factor of the column titled title; raises for an unknown title.
THeaderColumn ParseTitle(const std::string& title, std::size_t index, const std::string& where) {
  const std::string lower = Lower(title);
  for (const TColumnFamily& family : Families()) {
    const std::string_view prefix = family.Prefix;
    // rfind with position 0 tests the start of the title only; total_runoff_m3 therefore does not
    // match the family runoff_.
    if (lower.rfind(prefix, 0) != 0) continue;
    const std::string unit = lower.substr(prefix.size());
    for (const TUnit& known : family.Units) {
      if (unit != known.Name) continue;
      THeaderColumn column;
      column.Role = family.Role;
      // The unit can change the quantity: concentration_m3_m3 becomes VolumeConcentration, while
      // the other concentration units keep the family's MassConcentration.
      column.Quantity = known.Volume ? TQuantity::VolumeConcentration : family.Quantity;
      column.Factor = known.Factor;
      column.Title = title;
      return column;
    }
    // Once a prefix has matched, no other family is tried, so the message can list exactly the
    // units that fit this title. The substr drops the prefix's closing underscore.
    throw EConvertError(where + ColumnText(index, title) + ": unknown unit " + Quoted(unit) +
                        " for " + std::string(prefix.substr(0, prefix.size() - 1)) +
                        " (known units: " + UnitList(family) + ")");
  }
  throw EConvertError(where + ColumnText(index, title) +
                      ": unknown column; the titles are time_<unit>, discharge_<unit>, "
                      "runoff_<unit>, concentration_<unit>, sediment_<unit>, "
                      "total_runoff_<unit> and soil_loss_<unit>");
}

// The cells of one line, trimmed, without surrounding double quotes.
std::vector<std::string> SplitCells(std::string_view line, char separator) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  // A line with n separators gives n + 1 cells: "5,,2" yields "5", "" and "2", and a separator at
  // the end adds an empty cell. Even an empty line gives one cell, so the result is never empty.
  while (true) {
    const std::size_t end = line.find(separator, start);
    std::string_view cell = TrimBlanks(
        line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // The size test keeps a cell that is a single quote character from counting as both the
    // opening and the closing quote. Just one pair is removed, and blanks inside it are trimmed
    // again.
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
      cell = TrimBlanks(cell.substr(1, cell.size() - 2));
    }
    cells.emplace_back(cell);
    if (end == std::string_view::npos) return cells;
    start = end + 1;
  }
}

// Expects a cell already trimmed by SplitCells, so that a blank cell arrives as an empty string.
// Case does not matter: NA, na and N/A are all missing.
bool IsMissing(const std::string& cell) {
  const std::string lower = Lower(cell);
  return lower.empty() || lower == "na" || lower == "nan" || lower == "n/a";
}

// The value of a cell in the working unit, or empty for a missing value.
std::optional<double> ParseValue(const std::string& cell, const THeaderColumn& column,
                                 std::size_t index, const std::string& where) {
  // Missing values are sorted out before the number parser sees the cell, so "nan" becomes an
  // empty entry and does not enter the series as a number.
  if (IsMissing(cell)) return std::nullopt;
  const TParsedReal parsed = ParseRealToken(cell);
  if (parsed.Status != TNumberStatus::Ok) {
    throw EConvertError(where + ColumnText(index, column.Title) + ": " + Quoted(cell) +
                        " is not a number (a missing value is an empty cell or NA)");
  }
  // This holds for times and totals as well as for series. Testing before the conversion lets the
  // message quote the cell as written; zero is accepted.
  if (parsed.Value < 0.0) {
    throw EConvertError(where + ColumnText(index, column.Title) + ": the value " + cell +
                        " is negative");
  }
  // For example, 250 in a column concentration_mg_l becomes 250 * 1e-3 = 0.25 kg/m^3.
  return parsed.Value * column.Factor;
}

// Header columns of the title cells; checks that no quantity or total is given twice.
std::vector<THeaderColumn> ParseHeader(const std::vector<std::string>& titles,
                                       TObservedSeries& series, const std::string& where) {
  std::vector<THeaderColumn> columns;
  // One flag per kind of measurement, not per quantity: discharge and runoff rate share water, and
  // mass and volume concentration share concentration. A header with both discharge_l_s and
  // runoff_mm_h therefore fails at the second of them.
  bool time = false, water = false, concentration = false, sediment = false, volume = false,
       loss = false;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    THeaderColumn column = ParseTitle(titles[i], i, where);
    // Each role below points this at its flag before it is dereferenced; a new role needs its own
    // case, or the pointer stays null.
    bool* seen = nullptr;
    switch (column.Role) {
      case TColumnRole::Time:
        seen = &time;
        break;
      case TColumnRole::RunoffVolume:
        seen = &volume;
        break;
      case TColumnRole::SoilLoss:
        seen = &loss;
        break;
      case TColumnRole::Series:
        seen = IsWaterQuantity(column.Quantity)                  ? &water
               : column.Quantity == TQuantity::SedimentDischarge ? &sediment
                                                                 : &concentration;
        break;
    }
    if (*seen) {
      throw EConvertError(where + ColumnText(i, titles[i]) +
                          ": a second column of the same quantity (give one of discharge and "
                          "runoff, one concentration, one of each other quantity)");
    }
    *seen = true;
    // The index is taken before the push, so it is the position of the column about to be added.
    // With the titles time_min, discharge_l_s, soil_loss_kg, sediment_kg_min, the sediment is
    // header column 3 but series column 1.
    if (column.Role == TColumnRole::Series) {
      column.SeriesIndex = series.Columns.size();
      series.Columns.push_back({column.Quantity, column.Title, {}});
    }
    columns.push_back(column);
  }
  // Checked after the loop because the time column may stand anywhere in the header. Files with
  // totals only pass without one.
  if (!series.Columns.empty() && !time) {
    throw EConvertError(where + "a measured series needs a time column (time_min, time_s, time_h)");
  }
  // A time column alone is no measurement and ends here.
  if (series.Columns.empty() && !volume && !loss) {
    throw EConvertError(where +
                        "no measurement: give a series (discharge_..., runoff_..., "
                        "concentration_..., sediment_...) or a total (total_runoff_..., "
                        "soil_loss_...)");
  }
  return columns;
}

// An empty value leaves the total as it is, so the total may stand in any one row with blanks in
// the others. A second value raises even when it equals the first.
void SetTotal(std::optional<double>& total, std::optional<double> value, std::size_t index,
              const THeaderColumn& column, const std::string& where) {
  if (!value) return;
  if (total) {
    throw EConvertError(where + ColumnText(index, column.Title) +
                        ": the total is given a second time (give it in one row)");
  }
  total = value;
}

}  // namespace

bool IsWaterQuantity(TQuantity quantity) {
  return quantity == TQuantity::Discharge || quantity == TQuantity::RunoffRate;
}

// Both concentrations share one name; QuantityUnit tells them apart. The strings are literals, so
// the pointers stay valid for the whole run.
const char* QuantityName(TQuantity quantity) {
  switch (quantity) {
    case TQuantity::Discharge:
      return "discharge";
    case TQuantity::RunoffRate:
      return "runoff rate";
    case TQuantity::MassConcentration:
      return "sediment concentration";
    case TQuantity::VolumeConcentration:
      return "sediment concentration";
    case TQuantity::SedimentDischarge:
      return "sediment discharge";
  }
  return "";
}

const char* QuantityUnit(TQuantity quantity) {
  switch (quantity) {
    case TQuantity::Discharge:
      return "m^3/s";
    case TQuantity::RunoffRate:
      return "mm/h";
    case TQuantity::MassConcentration:
      return "kg/m^3";
    case TQuantity::VolumeConcentration:
      return "m^3/m^3";
    case TQuantity::SedimentDischarge:
      return "kg/s";
  }
  return "";
}

// The pointer leads into Columns and is invalid once that vector reallocates or is destroyed.
const TObservedColumn* TObservedSeries::Find(TQuantity quantity) const {
  for (const TObservedColumn& column : Columns) {
    if (column.Quantity == quantity) return &column;
  }
  return nullptr;
}

const TObservedColumn* TObservedSeries::Water() const {
  const TObservedColumn* discharge = Find(TQuantity::Discharge);
  return discharge ? discharge : Find(TQuantity::RunoffRate);
}

// The order of the list is the order of preference, and the first quantity present wins.
const TObservedColumn* TObservedSeries::Sediment() const {
  for (const TQuantity quantity : {TQuantity::SedimentDischarge, TQuantity::MassConcentration,
                                   TQuantity::VolumeConcentration}) {
    if (const TObservedColumn* column = Find(quantity)) return column;
  }
  return nullptr;
}

// Works in one pass: the first content line fixes the separator and the columns, and each later
// line is a row. Time and the Values of every series column grow together, which keeps them equal
// in length.
TObservedSeries ParseObservedCsv(std::string_view text, const std::string& source) {
  TObservedSeries series;
  series.Source = source;
  // Left in place, the mark would become part of the first title, which would then match no
  // prefix.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);  // byte order mark

  std::vector<THeaderColumn> columns;
  char separator = ',';
  int lineNo = 0;
  std::size_t start = 0;
  // The bound includes text.size() so that empty text and the piece after a final newline still
  // make one harmless pass as an empty line. For a last line without a newline, end is text.size()
  // and start moves one past it, which ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so messages give the line number in the
    // file.
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = source + ":" + FormatInteger(lineNo) + ": ";
    // Empty columns mean that the header is still to come: ParseHeader either returns at least one
    // column or raises.
    if (columns.empty()) {
      // Decided once, from the header, for the whole file. A comma takes precedence over a
      // semicolon; a header of a single title falls through to the tab.
      if (line.find(',') == std::string_view::npos) {
        separator = line.find(';') != std::string_view::npos ? ';' : '\t';
      }
      columns = ParseHeader(SplitCells(line, separator), series, where);
      continue;
    }
    const std::vector<std::string> cells = SplitCells(line, separator);
    // Too many cells is an error, but a short row is accepted and its absent cells count as
    // missing: under four titles, a row "5,0.2" leaves the last two empty.
    if (cells.size() > columns.size()) {
      throw EConvertError(where + "the line has " + FormatInteger(cells.size()) +
                          " cells, the header " + FormatInteger(columns.size()));
    }
    std::optional<double> time;
    bool seriesRow = false;
    // The first pass over the row reads the time and the totals and only notes whether a series
    // has a value. Nothing is appended yet, because the time column may stand to the right of the
    // series.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const THeaderColumn& column = columns[i];
      const std::optional<double> value =
          i < cells.size() ? ParseValue(cells[i], column, i, where) : std::nullopt;
      switch (column.Role) {
        case TColumnRole::Time:
          time = value;
          break;
        case TColumnRole::Series:
          seriesRow = seriesRow || value.has_value();
          break;
        case TColumnRole::RunoffVolume:
          SetTotal(series.TotalRunoffVolume, value, i, column, where);
          break;
        case TColumnRole::SoilLoss:
          SetTotal(series.SoilLoss, value, i, column, where);
          break;
      }
    }
    // Without series no times are kept, so a time column in such a file need not increase, though
    // its cells must still be valid numbers.
    if (series.Columns.empty()) continue;  // a file of totals only
    if (!time) {
      if (!seriesRow) continue;  // a row of totals in a file with series
      throw EConvertError(where + "a measurement without its time");
    }
    // Equal times are refused as well as decreasing ones, which keeps Time strictly increasing.
    // The comparison is made after conversion to minutes.
    if (!series.Time.empty() && !(*time > series.Time.back())) {
      throw EConvertError(where + "the time " + FormatGeneral(*time) +
                          " min does not follow the time before it (" +
                          FormatGeneral(series.Time.back()) + " min)");
    }
    series.Time.push_back(*time);
    // The second pass appends one entry per series column, an empty one where the cell is missing,
    // so that Values[k] belongs to Time[k]. A row with nothing but a time still adds its empty
    // entries.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].Role != TColumnRole::Series) continue;
      series.Columns[columns[i].SeriesIndex].Values.push_back(
          i < cells.size() ? ParseValue(cells[i], columns[i], i, where) : std::nullopt);
    }
  }
  // Reached without columns when the text holds only blank lines and comments. A header without
  // rows is accepted and gives series with no times.
  if (columns.empty()) throw EConvertError(source + ": the file has no header line");
  return series;
}

TObservedSeries ReadObservedCsv(const std::string& path) {
  // Binary mode hands the bytes to the parser without newline translation.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("cannot open the observed file " + path);
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) throw EInOutError("cannot read the observed file " + path);
  // The temporary string outlives the call that views it, and the result holds its own copies of
  // titles and values. The path doubles as the source named in messages.
  return ParseObservedCsv(text.str(), path);
}

}  // namespace orvante
