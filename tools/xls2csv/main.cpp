// xls2csv SPREADSHEET: writes the first sheet of an .xls, .xlsx or .ods spreadsheet (or a
// .csv or .txt file as it is) to standard output, one line per row, cells separated by
// ";", texts in double quotes. A file that cannot be converted gives a message on
// standard error and exit status 1; a wrong command line gives exit status 2.
#include <exception>
#include <iostream>
#include <string>

#include "base/visible_text.h"
#include "spreadsheet.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: xls2csv SPREADSHEET\n"
                 "writes the first sheet of an .xls, .xlsx or .ods spreadsheet to standard "
                 "output as semicolon-separated text\n";
    return 2;
  }
  try {
    for (const std::string& line : orvante::SpreadsheetToLines(argv[1])) {
      std::cout << line << '\n';
    }
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "xls2csv: " << orvante::VisibleText(argv[1])
                << ": cannot write the converted text\n";
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << "xls2csv: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
