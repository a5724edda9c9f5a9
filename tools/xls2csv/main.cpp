// orvante-xls2csv SPREADSHEET: writes the first sheet of an .xls, .xlsx or .ods spreadsheet
// (or a .csv or .txt file as it is) to standard output, one line per row, cells separated by
// ";", texts in double quotes. A file that cannot be converted gives a message on standard
// error and exit status 1; a wrong command line gives exit status 2.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "base/version.h"
#include "base/visible_text.h"
#include "spreadsheet.h"

namespace {

constexpr const char* ProgramName = "orvante-xls2csv";

void PrintHelp(std::ostream& out) {
  out << "Usage: " << ProgramName
      << " SPREADSHEET\n"
         "Writes the first sheet of an .xls, .xlsx or .ods spreadsheet (a .csv or .txt file as "
         "it is) to standard output, one line per row, cells separated by \";\", texts in "
         "double quotes: the text that orvante reads.\n\n"
         "Options:\n"
         "  -h, --help     print this help and exit\n"
         "  --version      print the version and exit\n\n"
         "Exit status: 0 converted; 1 a file that cannot be converted (the reason is on "
         "standard error); 2 a wrong command line.\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view argument = argc == 2 ? argv[1] : "";
  if (argument == "-h" || argument == "--help") {
    PrintHelp(std::cout);
    return 0;
  }
  if (argument == "--version") {
    std::cout << ProgramName << " " << orvante::ProgramVersion << "\n";
    return 0;
  }
  if (argc != 2) {
    PrintHelp(std::cerr);
    return 2;
  }
  try {
    for (const std::string& line : orvante::SpreadsheetToLines(argv[1])) {
      std::cout << line << '\n';
    }
    std::cout.flush();
    if (!std::cout) {
      std::cerr << ProgramName << ": " << orvante::VisibleText(argv[1])
                << ": cannot write the converted text\n";
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << ProgramName << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
