/*
 * Builds the parameter row of each element in steps of rising precedence: defaults, class tables,
 * user values, then the terrain's own geometry. ReadClassTable and ParseColumnValue turn text into
 * column pointers and numbers, and both go through SettableColumn, which refuses what TerrainGiven
 * claims. ElementRows then runs ApplyLayer once per class layer and writes through SetColumn,
 * which picks the member from the column's type. The column pointers point into ElementColumns(),
 * so that list has to outlive the tables and values.
 */
#include "terrain/element_parameters.h"

#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "base/errors.h"
#include "base/number_format.h"
#include "data/element_columns.h"

namespace orvante::terrain {

namespace {

// The default rows in column order (the geometry and connectivity columns are replaced):
// a plane of a loam without rills under a 40 % canopy, and a channel of 0.5 m bottom width
// with 1:1 banks on a sandy bed.
constexpr std::array<double, ElementColumnCount> DefaultPlaneRow{
    1,   0,   0,    0,    0,   12, 80, 0, 0.45, 0.18, 0.4,  35,   2.65, 0.8,  2.0, 0.4,
    1,   0,   0.05, 0.08, 0,   0,  0,  0, 0,    0,    0.06, 0.06, 0.8,  10,   0,   0.4,
    0.5, 0.1, 60,   1,    1.0, 0,  0,  0, 0,    0,    0,    1.0,  0.05, 0.05, 0};
// Entries are found by position, as DefaultElement reads entry Column - 1, so an insertion shifts
// the meaning of those after it. A row that is short still compiles, its last entries becoming 0.
constexpr std::array<double, ElementColumnCount> DefaultChannelRow{
    2,  0, 0, 0,   0, 8, 60, 0.5, 0.4, 0.25, 0.4,   120,   2.65, 0.3,  5.0, 0.6,
    -1, 0, 0, 0.1, 0, 0, 0,  0,   0,   0,    0.035, 0.035, 0,    0,    0,   0,
    0,  0, 0, 0,   0, 0, 0,  0,   0,   1.0,  1.0,   1.0,   0.05, 0.05, 0};

}  // namespace

bool TerrainGiven(const TElementColumn& column) {
  static const std::set<std::string> given{
      "ElementKind", "InputElementNo", "Width",         "Length",    "UpperPlane",    "RightPlane",
      "LeftPlane",   "UpperChannel1",  "UpperChannel2", "RillSlope", "InterrillSlope"};
  return column.Type == TColumnType::Unused || given.contains(column.Field);
}

namespace {

// The settable column titled title, or nullptr with why in reason.
const TElementColumn* SettableColumn(const std::string& title, std::string& reason) {
  for (const TElementColumn& column : ElementColumns()) {
    if (title != column.Field) continue;
    if (!TerrainGiven(column)) return &column;
    reason = "comes from the terrain";
    return nullptr;
  }
  reason = "is not a column title of the catchment file";
  return nullptr;
}

bool ParseNumber(const std::string& text, double& value) {
  std::istringstream in(text);
  // Fixes the decimal sign as a point; a new stream otherwise takes the program's global locale,
  // where 0.15 may not parse in full.
  in.imbue(std::locale::classic());
  in >> value;
  // Blanks may follow the number but nothing else: "0.15 " passes and "0.15m" does not. fail() is
  // tested first because skipping blanks at the end of the text can itself set it.
  return !in.fail() && (in >> std::ws).eof() && std::isfinite(value);
}

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) {
    // Quotes are trimmed like blanks and do not protect a comma, so a class name cannot contain
    // one. The carriage return of a Windows line end is trimmed as well.
    const auto first = cell.find_first_not_of(" \t\r\"");
    const auto last = cell.find_last_not_of(" \t\r\"");
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  // getline yields nothing after a final comma: "a,b," gives two cells in the loop and the empty
  // third one here, which keeps the cell count right.
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// Kind and unused columns are passed over silently, so DefaultElement sets the kind itself.
// Integer columns round to the nearest whole number, halves away from zero: 2.5 becomes 3.
void SetColumn(TElement& element, const TElementColumn& column, double value) {
  if (column.Type == TColumnType::Real) element.*column.Real = value;
  if (column.Type == TColumnType::Integer) {
    element.*column.Integer = static_cast<std::int32_t>(std::lround(value));
  }
}

// Sets the columns of layer's table on element from the classes of cells: a real column the
// area-weighted mean, an integer column the value of the class covering most cells.
void ApplyLayer(TElement& element, const std::vector<int>& cells, const TClassLayer& layer,
                const TGridFrame& frame) {
  std::map<std::string, int> counts;
  for (const int cell : cells) {
    const std::string& name = layer.CellClasses[cell];
    if (name.empty()) {
      throw EInOutError(
          "The class map " + layer.MapPath + " has no class at " + FormatGeneral(frame.X(cell)) +
          "," + FormatGeneral(frame.Y(cell)) + " (row " + std::to_string(frame.Row(cell) + 1) +
          ", column " + std::to_string(frame.Col(cell) + 1) +
          " of the elevation model), in element " + std::to_string(element.InputElementNo));
    }
    if (!layer.Table.Rows.contains(name)) {
      throw EInOutError("Class " + name + " of the class map " + layer.MapPath + " has no row in " +
                        layer.Table.Path + " (element " + std::to_string(element.InputElementNo) +
                        "): add a row for it");
    }
    ++counts[name];
  }
  // Leaves the earlier values when there are no cells, and keeps the code below from reading end()
  // or dividing by 0.
  if (counts.empty()) return;
  // On a tie the first class in name order wins, since the map is sorted and max_element keeps the
  // first maximum.
  const auto majority = std::max_element(counts.begin(), counts.end(),
                                         [](auto& a, auto& b) { return a.second < b.second; });
  for (std::size_t i = 0; i < layer.Table.Columns.size(); ++i) {
    const TElementColumn& column = *layer.Table.Columns[i];
    double value = layer.Table.Rows.at(majority->first)[i];
    if (column.Type == TColumnType::Real) {
      value = 0.0;
      // Cells are of equal size, so counts serve as areas: three cells of 10 and one of 2 give (30
      // + 2) / 4 = 8. at() finds each name, as the loop above refused those without a row.
      for (const auto& [name, count] : counts) value += layer.Table.Rows.at(name)[i] * count;
      value /= static_cast<double>(cells.size());
    }
    SetColumn(element, column, value);
  }
}

}  // namespace

TClassTable ReadClassTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw EInOutError("Cannot read the class table " + path);
  TClassTable table;
  table.Path = path;
  std::string line;
  int lineNumber = 0;
  std::size_t width = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::vector<std::string> cells = SplitCsv(line);
    const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    // A width of 0 means the titles are still to come; a line that is not blank gives at least one
    // cell, so this branch runs once.
    if (width == 0) {
      width = cells.size();
      for (std::size_t i = 1; i < cells.size(); ++i) {
        std::string reason;
        const TElementColumn* column = SettableColumn(cells[i], reason);
        if (column == nullptr) throw EInOutError(where + "the title " + cells[i] + " " + reason);
        table.Columns.push_back(column);
      }
      continue;
    }
    if (cells.size() != width) {
      throw EInOutError(where + "the row has " + std::to_string(cells.size()) +
                        " cells where the titles have " + std::to_string(width));
    }
    std::vector<double> values(width - 1);
    for (std::size_t i = 1; i < width; ++i) {
      if (!ParseNumber(cells[i], values[i - 1])) {
        throw EInOutError(where + table.Columns[i - 1]->Field + " of class " + cells[0] + " is " +
                          (cells[i].empty() ? "empty" : cells[i]) + ", not a finite number");
      }
    }
    if (!table.Rows.emplace(cells[0], std::move(values)).second) {
      throw EInOutError(where + "class " + cells[0] + " has a second row");
    }
  }
  // A file of blank lines also ends here. A table with titles and no rows passes, and ApplyLayer
  // reports its missing classes.
  if (width == 0) throw EInOutError("The class table " + path + " is empty");
  return table;
}

TColumnValue ParseColumnValue(const std::string& text) {
  const auto equals = text.find('=');
  const std::string title = text.substr(0, equals);
  std::string reason;
  TColumnValue result;
  result.Column = SettableColumn(title, reason);
  if (result.Column == nullptr) throw EConvertError("In " + text + ", " + title + " " + reason);
  // The test for npos has to come first: npos + 1 wraps to 0, and the text would be parsed from
  // its start.
  if (equals == std::string::npos || !ParseNumber(text.substr(equals + 1), result.Value)) {
    throw EConvertError("In " + text + ", the value after = is not a finite number");
  }
  return result;
}

TElement DefaultElement(TElementKind kind) {
  const auto& row = kind == TElementKind::Channel ? DefaultChannelRow : DefaultPlaneRow;
  TElement element;
  element.ElementKind = kind;
  for (const TElementColumn& column : ElementColumns())
    SetColumn(element, column, row[column.Column - 1]);
  return element;
}

std::vector<TElement> ElementRows(const TAbstraction& abstraction, const TGridFrame& frame,
                                  const std::vector<TClassLayer>& layers,
                                  const std::vector<TColumnValue>& planeValues,
                                  const std::vector<TColumnValue>& channelValues) {
  std::vector<TElement> rows;
  for (std::size_t i = 0; i < abstraction.Elements.size(); ++i) {
    const TAbstractElement& piece = abstraction.Elements[i];
    TElement row = DefaultElement(piece.Kind);
    row.InputElementNo = row.ElementNo = piece.Number;
    // A length-0 joining channel covers no cells: it takes those of the next real channel.
    std::size_t source = i;
    // Takes the next element with cells, of whatever kind, so the channel below must be the first
    // such element in the list. If none follows, source stops at the last element and ApplyLayer
    // changes nothing.
    while (abstraction.Elements[source].Cells.empty() && source + 1 < abstraction.Elements.size()) {
      ++source;
    }
    for (const TClassLayer& layer : layers) {
      ApplyLayer(row, abstraction.Elements[source].Cells, layer, frame);
    }
    for (const TColumnValue& set :
         piece.Kind == TElementKind::Channel ? channelValues : planeValues) {
      SetColumn(row, *set.Column, set.Value);
    }
    row.Length = piece.Length;
    row.Width = piece.Kind == TElementKind::Channel ? 0.0 : piece.Width;
    row.RillSlope = piece.Slope;
    // A channel keeps the value from DefaultElement: TerrainGiven bars tables and user values from
    // this column.
    row.InterrillSlope = piece.Kind == TElementKind::Channel ? row.InterrillSlope : piece.Slope;
    row.UpperPlane = piece.UpperPlane;
    row.RightPlane = piece.RightPlane;
    row.LeftPlane = piece.LeftPlane;
    row.UpperChannel1 = piece.UpperChannel1;
    row.UpperChannel2 = piece.UpperChannel2;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace orvante::terrain
