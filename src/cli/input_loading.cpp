// Loading of the input files for the subcommands. A spreadsheet (.xls, .xlsx, .ods, .csv) is
// converted in-process with the converter library and cleaned as the desktop program cleans
// the converter's output; the reader then reads the cleaned lines in memory (no scratch
// file), and its messages name the spreadsheet, "(converted)" (a line of the text is a row
// of the sheet).
#include "cli/input_loading.h"

#include <filesystem>
#include <iostream>

#include "base/errors.h"
#include "data/readers.h"
#include "data/text_tokens.h"
#include "services/spreadsheet_loading.h"

namespace orvante::cli {

namespace {

void Read(TCatchment& catchment, TTextCursor text) {
  ReadCatchment(catchment, std::move(text));
}
void Read(TEvent& event, TTextCursor text) {
  ReadRainfall(event, std::move(text));
}

// Reads the file at path into record, converting a spreadsheet first; gives the name the
// messages use for the file and its lines.
template <class Record>
std::pair<std::string, std::vector<std::string>> ReadInput(Record& record,
                                                           const std::string& given) {
  const std::string path = InputFilePath(given);
  TTextCursor text = IsSpreadsheet(path)
                         ? TTextCursor(path + " (converted)", ConvertedSpreadsheetLines(path))
                         : TTextCursor(path);
  std::pair<std::string, std::vector<std::string>> source{text.FileName(), text.Lines()};
  Read(record, std::move(text));
  return source;
}

}  // namespace

bool LoadInputs(const std::string& command, const std::string& catchmentPath,
                const std::string& rainfallPath, LoadedInputs& inputs) {
  try {
    inputs.CatchmentFile = InputFilePath(catchmentPath);
    inputs.RainfallFile = InputFilePath(rainfallPath);
    inputs.Catchment = std::make_unique<TCatchment>();
    auto [catchmentName, catchmentLines] = ReadInput(*inputs.Catchment, catchmentPath);
    inputs.Sources.CatchmentName = std::move(catchmentName);
    inputs.Sources.CatchmentLines = std::move(catchmentLines);
    if (!rainfallPath.empty()) {
      inputs.Event = std::make_unique<TEvent>();
      inputs.Sources.RainfallName = ReadInput(*inputs.Event, rainfallPath).first;
    }
  } catch (const EOrvanteError& error) {
    std::cerr << "orvante " << command << ": " << error.what() << "\n";
    return false;
  }
  return true;
}

bool CheckLoadedInputs(const std::string& command, const LoadedInputs& inputs) {
  const TInputCheck check = CheckInputs(*inputs.Catchment, inputs.Event.get(), inputs.Sources);
  for (const std::string& warning : check.Warnings) std::cerr << "warning: " << warning << "\n";
  for (const std::string& refusal : check.Refusals) {
    std::cerr << "orvante " << command << ": " << refusal << "\n";
  }
  return check.Refusals.empty();
}

bool InputsMayRun(const std::string& command, const LoadedInputs& inputs,
                  const TModelOptions& model) {
  if (!model.InputCheck || CheckLoadedInputs(command, inputs)) return true;
  std::cerr << "orvante " << command
            << ": nothing was run; --no-check runs the model on these inputs as they are\n";
  return false;
}

}  // namespace orvante::cli
