// The first worksheet of an .xls workbook (Excel 97-2003, BIFF 2 to 8) read with FreeXL.
// Integer and real cells become numbers; text cells and the date, date-time and time cells
// (which FreeXL gives as "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" and "hh:mm:ss") become texts.
#include <freexl.h>

#include <string>

#include "sheet_readers.h"
#include "spreadsheet.h"

namespace orvante::sheet {

namespace {

std::string FreeXlCause(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "cannot open the file";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "not enough memory to read the workbook";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "damaged .xls workbook: a text is not in the workbook's character set";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "an OLE2 compound file without an Excel workbook";
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
      return "the workbook has no worksheet";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
      return "damaged .xls workbook: the file is truncated or corrupt";
    case FREEXL_CRAFTED_FILE:
      return "damaged .xls workbook (severely corrupted structure)";
    default:
      return "damaged .xls workbook (FreeXL error " + std::to_string(code) + ")";
  }
}

// Closes the FreeXL handle on every way out, as FreeXL asks even after a failed open.
class TXlsHandle {
 public:
  ~TXlsHandle() {
    if (handle != nullptr) freexl_close(handle);
  }
  const void* handle = nullptr;
};

}  // namespace

void ReadXls(const std::filesystem::path& path, TSheetText& sheet) {
  TXlsHandle xls;
  const auto check = [&path](int code) {
    if (code != FREEXL_OK) throw ESpreadsheetError(path, FreeXlCause(code));
  };
  check(freexl_open(path.c_str(), &xls.handle));

  unsigned int protection = 0;
  check(freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &protection));
  if (protection == FREEXL_BIFF_OBFUSCATED) {
    throw ESpreadsheetError(path, "the workbook is password-protected");
  }
  check(freexl_select_active_worksheet(xls.handle, 0));
  unsigned int rowCount = 0;
  unsigned short columnCount = 0;
  check(freexl_worksheet_dimensions(xls.handle, &rowCount, &columnCount));

  for (unsigned int row = 0; row < rowCount; ++row) {
    for (unsigned short column = 0; column < columnCount; ++column) {
      FreeXL_CellValue cell;
      check(freexl_get_cell_value(xls.handle, row, column, &cell));
      switch (cell.type) {
        case FREEXL_CELL_INT:
          sheet.SetNumber(row, column, cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          sheet.SetNumber(row, column, cell.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          sheet.SetText(row, column, cell.value.text_value);
          break;
        default:  // FREEXL_CELL_NULL: an empty cell
          break;
      }
    }
  }
}

}  // namespace orvante::sheet
