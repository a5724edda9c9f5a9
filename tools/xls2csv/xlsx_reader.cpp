// The first worksheet of an .xlsx workbook (Office Open XML, SpreadsheetML) read with
// pugixml from the members of its zip container:
//   xl/workbook.xml              the sheets in tab order; the first names its part by a
//                                relationship id,
//   xl/_rels/workbook.xml.rels   the relationship ids with their part names,
//   xl/sharedStrings.xml         the texts that cells of type "s" refer to by index,
//   the worksheet part           the rows and their cells.
// Cells of types "s", "inlineStr", "str" (formula text), "e" (error such as #DIV/0!) and
// "d" (ISO date) are texts; type "b" (boolean) is the number 0 or 1; all others are
// numbers. A formula cell gives the result stored with it. Number formats are not applied,
// so a date or time stored as a number stays the serial number.
#include <cmath>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "sheet_readers.h"
#include "spreadsheet.h"

namespace orvante::sheet {

namespace {

// The element name without its namespace prefix ("x:row" -> "row").
std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName) {
  for (const pugi::xml_node& child : parent.children()) {
    if (LocalName(child) == localName) return child;
  }
  return {};
}

class TXlsxParts {
 public:
  explicit TXlsxParts(const TZipArchive& archive) : archive_(archive) {}

  pugi::xml_document Parse(const std::string& member) const {
    const std::string content = archive_.Read(member);
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(content.data(), content.size());
    if (!result) Damaged(member + ": " + result.description());
    return document;
  }
  [[noreturn]] void Damaged(const std::string& cause) const {
    throw ESpreadsheetError(archive_.path(), "damaged .xlsx workbook: " + cause);
  }

 private:
  const TZipArchive& archive_;
};

// A part name from a relationship target: relative to xl/ unless it starts with "/".
std::string PartName(std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

// The text of a shared string or an inline string: all its <t> pieces in order, without
// the phonetic runs (<rPh>) that East Asian workbooks add.
void CollectText(const pugi::xml_node& node, std::string& text) {
  for (const pugi::xml_node& child : node.children()) {
    const std::string_view name = LocalName(child);
    if (name == "t") {
      text += child.text().get();
    } else if (name != "rPh" && child.type() == pugi::node_element) {
      CollectText(child, text);
    }
  }
}

std::vector<std::string> SharedStrings(const TXlsxParts& parts, const TZipArchive& archive,
                                       const pugi::xml_node& relationships) {
  std::string member = "xl/sharedStrings.xml";
  for (const pugi::xml_node& relation : relationships.children()) {
    const std::string_view type = relation.attribute("Type").value();
    if (type.ends_with("/sharedStrings")) member = PartName(relation.attribute("Target").value());
  }
  std::vector<std::string> strings;
  if (!archive.Has(member)) return strings;
  const pugi::xml_document document = parts.Parse(member);
  for (const pugi::xml_node& item : document.document_element().children()) {
    if (LocalName(item) != "si") continue;
    std::string text;
    CollectText(item, text);
    strings.push_back(std::move(text));
  }
  return strings;
}

// The id attribute of a <sheet> element, whatever prefix the relationships namespace has.
std::string_view RelationshipId(const pugi::xml_node& sheet) {
  for (const pugi::xml_attribute& attribute : sheet.attributes()) {
    const std::string_view name = attribute.name();
    if (name.ends_with(":id")) return attribute.value();
  }
  return {};
}

// Column and row (from 0) of a cell reference such as "AB12"; false when it is malformed.
bool ParseReference(std::string_view reference, std::size_t& row, std::size_t& column) {
  std::size_t i = 0;
  std::size_t letters = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
    letters = letters * 26 + static_cast<std::size_t>(reference[i] - 'A' + 1);
  }
  std::size_t digits = 0;
  const std::size_t firstDigit = i;
  for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9'; ++i) {
    digits = digits * 10 + static_cast<std::size_t>(reference[i] - '0');
  }
  // 16384 columns (XFD) and 1048576 rows are the largest sheet
  if (letters == 0 || letters > 16384 || i == firstDigit || i != reference.size() || digits == 0 ||
      digits > 1048576) {
    return false;
  }
  column = letters - 1;
  row = digits - 1;
  return true;
}

}  // namespace

void ReadXlsx(const TZipArchive& archive, TSheetText& sheet) {
  const TXlsxParts parts(archive);
  const pugi::xml_document workbook = parts.Parse("xl/workbook.xml");
  const pugi::xml_node firstSheet = Child(Child(workbook.document_element(), "sheets"), "sheet");
  if (!firstSheet) parts.Damaged("the workbook lists no worksheet");
  const std::string_view sheetId = RelationshipId(firstSheet);

  const std::string relationsMember = "xl/_rels/workbook.xml.rels";
  if (!archive.Has(relationsMember)) parts.Damaged(relationsMember + " is missing");
  const pugi::xml_document relations = parts.Parse(relationsMember);
  const pugi::xml_node relationships = relations.document_element();
  std::string sheetMember;
  for (const pugi::xml_node& relation : relationships.children()) {
    if (relation.attribute("Id").value() == sheetId) {
      sheetMember = PartName(relation.attribute("Target").value());
    }
  }
  if (sheetMember.empty() || !archive.Has(sheetMember)) {
    parts.Damaged("the part of the first worksheet is missing");
  }
  const std::vector<std::string> strings = SharedStrings(parts, archive, relationships);

  const pugi::xml_document worksheet = parts.Parse(sheetMember);
  std::size_t row = 0;
  bool firstRow = true;
  for (const pugi::xml_node& rowNode :
       Child(worksheet.document_element(), "sheetData").children()) {
    if (LocalName(rowNode) != "row") continue;
    const unsigned long long rowNumber = rowNode.attribute("r").as_ullong(0);
    if (rowNumber > 1048576) parts.Damaged(sheetMember + ": row number out of range");
    row = rowNumber > 0 ? rowNumber - 1 : (firstRow ? 0 : row + 1);
    firstRow = false;
    std::size_t column = 0;
    bool firstCell = true;
    for (const pugi::xml_node& cell : rowNode.children()) {
      if (LocalName(cell) != "c") continue;
      const pugi::xml_attribute reference = cell.attribute("r");
      std::size_t cellRow = row;
      if (reference) {
        if (!ParseReference(reference.value(), cellRow, column)) {
          parts.Damaged(sheetMember + ": bad cell reference \"" + reference.value() + "\"");
        }
      } else if (!firstCell) {
        ++column;
      }
      firstCell = false;

      const std::string_view type = cell.attribute("t").value();
      const pugi::xml_node value = Child(cell, "v");
      const std::string stored = value.text().get();
      if (type == "inlineStr") {
        std::string text;
        CollectText(Child(cell, "is"), text);
        sheet.SetText(cellRow, column, text);
      } else if (!value) {
        continue;  // an empty cell that only carries a style
      } else if (type == "s") {
        const double index = ParseStoredNumber(archive.path(), stored);
        if (index < 0 || index >= static_cast<double>(strings.size()) ||
            index != std::floor(index)) {
          parts.Damaged(sheetMember + ": shared string index " + stored + " out of range");
        }
        sheet.SetText(cellRow, column, strings[static_cast<std::size_t>(index)]);
      } else if (type == "str" || type == "e" || type == "d") {
        sheet.SetText(cellRow, column, stored);
      } else if (!stored.empty()) {  // "n", "b" or no type
        sheet.SetNumber(cellRow, column, ParseStoredNumber(archive.path(), stored));
      }
    }
  }
}

}  // namespace orvante::sheet
