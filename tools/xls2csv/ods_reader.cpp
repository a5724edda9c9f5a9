// The first table of an OpenDocument spreadsheet (.ods) read with pugixml from content.xml
// in its zip container. Cells of value type float, percentage and currency are numbers
// (their office:value; a percentage is the fraction, 25 % is 0.25); boolean cells are the
// number 0 or 1; string, date and time cells are the text that the cell shows. Repeated
// rows and cells (table:number-rows-repeated, table:number-columns-repeated) count as
// that many rows or cells; empty repetitions, such as the million empty rows that ends
// many sheets, cost nothing; filled repetitions, with the empty cells before them that the
// converted text writes as ";", are counted against the limits of a converted sheet before
// they are expanded.
#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "sheet_readers.h"
#include "spreadsheet.h"

namespace orvante::sheet {

namespace {

// The shown text of a paragraph: spans, links and fields flattened; <text:s text:c="n"/>
// is n blanks, <text:tab/> a tab and <text:line-break/> a line break. Stops adding blanks
// beyond MaxCellTextBytes (the sheet then refuses the cell as too long).
void CollectText(const pugi::xml_node& node, std::string& text) {
  for (const pugi::xml_node& child : node.children()) {
    const std::string_view name = child.name();
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    } else if (name == "text:s") {
      const std::size_t room = MaxCellTextBytes + 1 - std::min(text.size(), MaxCellTextBytes);
      text.append(std::min<std::size_t>(child.attribute("text:c").as_uint(1), room), ' ');
    } else if (name == "text:tab") {
      text += '\t';
    } else if (name == "text:line-break") {
      text += '\n';
    } else if (child.type() == pugi::node_element) {
      CollectText(child, text);
    }
  }
}

std::string CellText(const pugi::xml_node& cell) {
  std::string text;
  bool first = true;
  for (const pugi::xml_node& paragraph : cell.children("text:p")) {
    if (!first) text += '\n';
    CollectText(paragraph, text);
    first = false;
  }
  return text;
}

class TOdsTable {
 public:
  TOdsTable(const std::filesystem::path& path, TSheetText& sheet) : path_(path), sheet_(sheet) {}

  // The rows of a table or of a row group, header rows included, in order.
  void ReadRows(const pugi::xml_node& parent) {
    for (const pugi::xml_node& child : parent.children()) {
      const std::string_view name = child.name();
      if (name == "table:table-row") {
        ReadRow(child);
      } else if (name == "table:table-header-rows" || name == "table:table-rows" ||
                 name == "table:table-row-group") {
        ReadRows(child);
      }
    }
  }

 private:
  void ReadRow(const pugi::xml_node& rowNode) {
    const unsigned long long repeat = Repeat(rowNode, "table:number-rows-repeated");
    const unsigned long long emitted = EmittedCells(rowNode);
    if (emitted > 0) {
      if (row_ + repeat > MaxSheetRows) Damaged("more rows than a sheet can hold");
      sheet_.Reserve(row_, emitted * repeat);
      for (unsigned long long r = 0; r < repeat; ++r) ReadCells(rowNode, row_ + r);
    }
    row_ += repeat;
  }

  void ReadCells(const pugi::xml_node& rowNode, unsigned long long row) {
    unsigned long long column = 0;
    for (const pugi::xml_node& cell : rowNode.children()) {
      const std::string_view name = cell.name();
      if (name != "table:table-cell" && name != "table:covered-table-cell") continue;
      const unsigned long long repeat = Repeat(cell, "table:number-columns-repeated");
      if (IsFilled(cell)) {
        if (column + repeat > MaxSheetColumns) Damaged("more columns than a sheet can hold");
        for (unsigned long long c = 0; c < repeat; ++c) SetCell(cell, row, column + c);
      }
      column += repeat;
    }
  }

  void SetCell(const pugi::xml_node& cell, std::size_t row, std::size_t column) {
    const std::string_view type = cell.attribute("office:value-type").value();
    if (type == "float" || type == "percentage" || type == "currency") {
      sheet_.SetNumber(row, column,
                       ParseStoredNumber(path_, cell.attribute("office:value").value()));
    } else if (type == "boolean") {
      const std::string_view value = cell.attribute("office:boolean-value").value();
      sheet_.SetNumber(row, column, value == "true" ? 1.0 : 0.0);
    } else if (type == "string" && cell.attribute("office:string-value")) {
      sheet_.SetText(row, column, cell.attribute("office:string-value").value());
    } else {
      sheet_.SetText(row, column, CellText(cell));
    }
  }

  static bool IsFilled(const pugi::xml_node& cell) {
    return cell.attribute("office:value-type") || cell.child("text:p");
  }
  // The cells one row gives in the converted text: up to its last filled cell, the empty ones
  // before it included (they are written as ";"), repetitions counted; 0 for an empty row.
  unsigned long long EmittedCells(const pugi::xml_node& rowNode) const {
    unsigned long long column = 0;
    unsigned long long emitted = 0;
    for (const pugi::xml_node& cell : rowNode.children()) {
      const std::string_view name = cell.name();
      if (name != "table:table-cell" && name != "table:covered-table-cell") continue;
      column += Repeat(cell, "table:number-columns-repeated");
      if (!IsFilled(cell)) continue;
      if (column > MaxSheetColumns) Damaged("more columns than a sheet can hold");
      emitted = column;
    }
    return emitted;
  }
  unsigned long long Repeat(const pugi::xml_node& node, const char* attribute) const {
    const unsigned long long repeat = node.attribute(attribute).as_ullong(1);
    if (repeat == 0) Damaged(std::string(attribute) + " is 0");
    if (repeat > MaxSheetRows) {
      Damaged(std::string(attribute) + " " + std::to_string(repeat) +
              " is more than the rows of a sheet");
    }
    return repeat;
  }
  [[noreturn]] void Damaged(const std::string& cause) const {
    throw ESpreadsheetError(path_, "damaged .ods spreadsheet: content.xml: " + cause);
  }

  const std::filesystem::path& path_;
  TSheetText& sheet_;
  unsigned long long row_ = 0;
};

}  // namespace

void ReadOds(const TZipArchive& archive, TSheetText& sheet) {
  const std::string content = archive.Read("content.xml");
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(content.data(), content.size());
  if (!result) {
    throw ESpreadsheetError(archive.path(), std::string("damaged .ods spreadsheet: content.xml: ") +
                                                result.description());
  }
  const pugi::xml_node table = document.document_element()
                                   .child("office:body")
                                   .child("office:spreadsheet")
                                   .child("table:table");
  if (!table) {
    throw ESpreadsheetError(archive.path(),
                            "an OpenDocument file without a spreadsheet table (a text document?)");
  }
  TOdsTable(archive.path(), sheet).ReadRows(table);
}

}  // namespace orvante::sheet
