// The table report: one row per element with 53 columns, the element's input parameters and
// its erosion and hydrology results, written as a SYLK spreadsheet ("Orvante2010_static_
// output_table.xls") and as UTF-8 CSV ("Orvante2010_static_output_table.csv"). Values are not
// converted: they are in the units of the catchment after the run and of the element summary
// (times in minutes), whatever the spreadsheet's header texts say; the CSV's headers name
// those units (a fraction for porosity, micrometres for D50, m^3 for the runoff volume).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "data/catchment.h"
#include "sim/run_records.h"

namespace orvante {

inline constexpr int TableColumnCount = 53;

// One cell of an element row: a number, or the type word (an empty word leaves the cell empty).
struct TTableCell {
  bool IsText = false;
  double Number = 0.0;
  std::string_view Text;
};

// The header texts of columns 1..53 (index 0..52).
const std::array<std::string_view, TableColumnCount>& TableHeaders();

// The header texts of the CSV twin: the same columns, labelled with the units of their values.
const std::array<std::string_view, TableColumnCount>& TableCsvHeaders();

// The cells of the row of element e with summary s, columns 1..53 (index 0..52).
std::array<TTableCell, TableColumnCount> TableRow(const TElement& e, const TElementSummary& s);

// A CSV field: the text as it is, or in double quotes with its quotes doubled when it holds a
// comma, a double quote, a line break or leading or trailing blanks.
std::string CsvField(std::string_view text);

}  // namespace orvante
