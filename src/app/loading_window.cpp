// The loading window's logic: file dialog, spreadsheet conversion with the external converter,
// the cleaning pass that turns the converter's ";"-separated, quoted cells into blank-separated
// text for the readers, and the two readers.
#include "app/loading_window.h"

#include <fstream>
#include <memory>
#include <system_error>

#include "app/file_operations.h"
#include "base/errors.h"
#include "data/readers.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

// The lines of a text file without their line ends (LF or CR LF).
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("cannot open " + path.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (in.bad()) throw EInOutError("cannot read " + path.string());
  return lines;
}

// Writes the lines with CR LF line ends, replacing the file.
void WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  out.close();
  if (!out) throw EInOutError("cannot write " + path.string());
}

// The converter's message on standard error, blanks and line ends at both ends removed.
std::string ConverterMessage(const std::filesystem::path& errorsPath, int status) {
  std::ifstream in(errorsPath, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return std::string(ConverterProgramName) + " ended with exit status " + std::to_string(status);
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> CleanConvertedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> cleaned;
  for (const std::string& line : lines) {
    std::string text = ReplaceChar(ReplaceChar(TrimBlanks(line), ';', ' '), '"', ' ');
    cleaned.push_back(std::move(text));
  }
  if (cleaned.empty()) cleaned.emplace_back();
  return cleaned;
}

void ConvertSpreadsheet(const std::filesystem::path& startDir,
                        const std::filesystem::path& sourcePath, const std::string& targetName) {
  const std::filesystem::path target = startDir / targetName;
  const std::filesystem::path scratch = startDir / "file_out.tmp";
  const std::filesystem::path errors = startDir / "xls2csv_errors.tmp";
  std::error_code ignored;
  std::filesystem::remove(target, ignored);

  // The converter runs in the start-up directory: a relative path is made whole first.
  const int status =
      RunProgram(startDir / ConverterProgramName, {std::filesystem::absolute(sourcePath).string()},
                 TRedirection{target, errors});
  const std::string message = status != 0 ? ConverterMessage(errors, status) : std::string();
  std::filesystem::remove(errors, ignored);
  if (status != 0) throw EInOutError(message);

  // The cleaned text goes through the scratch file and back into the target.
  WriteLines(scratch, CleanConvertedLines(ReadLines(target)));
  WriteLines(target, ReadLines(scratch));
  std::filesystem::remove(scratch, ignored);
}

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
  if (!myOpen_dialog("Catchment/Simulation data structire loading",
                     "catchment (*.xls)|*.xls|anyfile |*.*", fileName, 1, "xls")) {
    State.CatchmentLoaded = false;
    return;
  }
  State.CatchmentFileName = fileName;
  // The new record replaces the loaded one only once it has been read whole.
  auto catchment = std::make_unique<TCatchment>();
  ConvertSpreadsheet(State.StartDir, fileName, "temp_catch.csv");
  ReadCatchment(*catchment, (State.StartDir / "temp_catch.csv").string());
  State.Catchment = std::move(catchment);
  Edit1 = fileName.string();
  State.CatchmentLoaded = true;
  Label3 = Loaded;
  View.Refresh();
}

void TLoadingWindow::LoadRainfall() {
  std::filesystem::path fileName = State.RainfallFileName;
  if (!myOpen_dialog("Rainfall event data loading", "rainfall (*.XLS)|*.xls|anyfile |*.*", fileName,
                     1, "xls")) {
    State.RainfallLoaded = false;
    return;
  }
  State.RainfallFileName = fileName;
  auto event = std::make_unique<TEvent>();
  ConvertSpreadsheet(State.StartDir, fileName, "temp_rain.csv");
  ReadRainfall(*event, (State.StartDir / "temp_rain.csv").string());
  State.Event = std::move(event);
  Edit2 = fileName.string();
  State.RainfallLoaded = true;
  Label4 = Loaded;
  View.Refresh();
}

void TLoadingWindow::CheckCatchment() {
  View.ShowMessage("not active yet!");
}

}  // namespace orvante
