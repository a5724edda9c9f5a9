// The loading window's logic: file dialog, spreadsheet conversion with the external converter,
// the cleaning pass that turns the converter's ";"-separated, quoted cells into blank-separated
// text for the readers, and the two readers.
#include "app/loading_window.h"

#include <memory>
#include <system_error>

#include "base/errors.h"
#include "data/readers.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

// The file dialog's filter: the spreadsheets the converter reads and .csv first, then any file.
std::string SpreadsheetFilter(const std::string& caption) {
  const std::string masks = "*.xls;*.xlsx;*.ods;*.csv";
  return caption + " (" + masks + ")|" + masks + "|anyfile |*.*";
}

// A reader's message about the converted text `converted` made to name the spreadsheet:
// "converted:12: text" reads "spreadsheet: row 12: text", and any other mention of the
// converted text names the spreadsheet.
std::string NameSpreadsheet(std::string message, const std::string& converted,
                            const std::string& spreadsheet) {
  const auto replaceAll = [&message](const std::string& from, const std::string& to) {
    for (auto at = message.find(from); at != std::string::npos; at = message.find(from, at)) {
      message.replace(at, from.size(), to);
      at += to.size();
    }
  };
  replaceAll(converted + ":", spreadsheet + ": row ");
  replaceAll(converted, spreadsheet);
  return message;
}

}  // namespace

namespace {

// Reads the converted text at startDir/targetName with reader after checking its rows; a
// reader's message names the spreadsheet and its row instead of the converted text. Returns
// the lines the reader read, for the input check.
template <class Record, class Reader>
std::vector<std::string> ReadConverted(Record& record, const std::filesystem::path& startDir,
                                       const std::filesystem::path& spreadsheet,
                                       const std::string& targetName,
                                       std::initializer_list<TFilledCells> cells, Reader reader) {
  const std::vector<std::string> lines = ConvertSpreadsheet(startDir, spreadsheet, targetName);
  for (const TFilledCells& part : cells) CheckFilledCells(lines, part, spreadsheet);
  const std::string converted = (startDir / targetName).string();
  try {
    TTextCursor text(converted);
    std::vector<std::string> read = text.Lines();
    reader(record, std::move(text));
    return read;
  } catch (const EOrvanteError& error) {
    throw EConvertError(NameSpreadsheet(error.what(), converted, spreadsheet.string()));
  }
}

}  // namespace

bool TLoadingWindow::myOpen_dialog(const std::string& title, const std::string& filter,
                                   std::filesystem::path& fileName, int filterIndex,
                                   const std::string& defaultExtension) {
  const TOpenDialogRequest request{title, filter, filterIndex, defaultExtension,
                                   std::filesystem::current_path()};
  const std::optional<std::filesystem::path> picked = View.OpenFileDialog(request);
  if (!picked) {
    View.ShowMessage("File loading Aborted!");
    return false;
  }
  fileName = std::string(TrimBlanks(picked->string()));
  return true;
}

void TLoadingWindow::LoadCatchment() {
  std::filesystem::path fileName = State.CatchmentFileName;
  if (!myOpen_dialog("Catchment/Simulation data structire loading", SpreadsheetFilter("catchment"),
                     fileName, 1, "xls")) {
    State.CatchmentLoaded = false;
    return;
  }
  State.CatchmentFileName = fileName;
  // The new record replaces the loaded one only once it has been read whole.
  auto catchment = std::make_unique<TCatchment>();
  std::vector<std::string> lines = ReadConverted(
      *catchment, State.StartDir, fileName, "temp_catch.csv",
      {CatchmentHeaderCells, CatchmentElementCells},
      [](TCatchment& record, TTextCursor text) { ReadCatchment(record, std::move(text)); });
  State.Catchment = std::move(catchment);
  State.Sources.CatchmentName = fileName.string();
  State.Sources.CatchmentLines = std::move(lines);
  Edit1 = fileName.string();
  State.CatchmentLoaded = true;
  Label3 = Loaded;
  View.Refresh();
}

void TLoadingWindow::LoadRainfall() {
  std::filesystem::path fileName = State.RainfallFileName;
  if (!myOpen_dialog("Rainfall event data loading", SpreadsheetFilter("rainfall"), fileName, 1,
                     "xls")) {
    State.RainfallLoaded = false;
    return;
  }
  State.RainfallFileName = fileName;
  auto event = std::make_unique<TEvent>();
  ReadConverted(*event, State.StartDir, fileName, "temp_rain.csv", {RainfallCells},
                [](TEvent& record, TTextCursor text) { ReadRainfall(record, std::move(text)); });
  State.Event = std::move(event);
  State.Sources.RainfallName = fileName.string();
  Edit2 = fileName.string();
  State.RainfallLoaded = true;
  Label4 = Loaded;
  View.Refresh();
}

void TLoadingWindow::CheckCatchment() {
  View.ShowMessage("not active yet!");
}

}  // namespace orvante
