// Loading of the input files for the subcommands. A spreadsheet (.xls, .xlsx, .ods, .csv) is
// converted in-process with the converter library and cleaned as the desktop program cleans
// the converter's output; the reader then reads the cleaned text from a scratch file, and its
// messages name the spreadsheet (a line of the text is a row of the sheet).
#include "cli/input_loading.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/loading_window.h"
#include "base/errors.h"
#include "data/readers.h"
#include "spreadsheet.h"

namespace orvante::cli {

bool IsSpreadsheet(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".xls" || extension == ".xlsx" || extension == ".ods" || extension == ".csv";
}

namespace {

// The cleaned text of a spreadsheet in a scratch file, removed with this object.
class TConvertedText {
 public:
  TConvertedText(const std::filesystem::path& spreadsheet, const char* role)
      : path_(std::filesystem::temp_directory_path() /
              ("orvante-" + std::to_string(::getpid()) + "-" + role + ".txt")) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (const std::string& line : CleanConvertedLines(SpreadsheetToLines(spreadsheet))) {
      out << line << "\r\n";
    }
    out.close();
    if (!out) throw EInOutError("cannot write the converted text " + path_.string());
  }
  ~TConvertedText() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TConvertedText(const TConvertedText&) = delete;
  TConvertedText& operator=(const TConvertedText&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Reads the file at path with reader, converting a spreadsheet first; a reader error on the
// converted text names the spreadsheet instead of the scratch file.
template <class Record, class Reader>
void ReadInput(Record& record, const std::string& path, const char* role, Reader reader) {
  if (!IsSpreadsheet(path)) {
    reader(record, path);
    return;
  }
  const TConvertedText text(path, role);
  try {
    reader(record, text.path().string());
  } catch (const EOrvanteError& error) {
    std::string message = error.what();
    const std::string scratch = text.path().string();
    for (auto at = message.find(scratch); at != std::string::npos; at = message.find(scratch)) {
      message.replace(at, scratch.size(), path + " (converted)");
    }
    throw EInOutError(message);
  }
}

}  // namespace

bool LoadInputs(const std::string& command, const std::string& catchmentPath,
                const std::string& rainfallPath, LoadedInputs& inputs) {
  try {
    inputs.Catchment = std::make_unique<TCatchment>();
    ReadInput(*inputs.Catchment, catchmentPath, "catchment", ReadCatchment);
    if (!rainfallPath.empty()) {
      inputs.Event = std::make_unique<TEvent>();
      ReadInput(*inputs.Event, rainfallPath, "rainfall", ReadRainfall);
    }
  } catch (const EOrvanteError& error) {
    std::cerr << "orvante " << command << ": " << error.what() << "\n";
    return false;
  }
  return true;
}

}  // namespace orvante::cli
