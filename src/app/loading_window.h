// The loading window's logic without a toolkit: picking the catchment and rainfall
// spreadsheets, converting each to text with the external converter, cleaning the text and
// reading it into a new catchment or event record. The window shows the fields Edit1, Edit2,
// Label3 and Label4 and calls the operations from its buttons.
//
// The converted text goes to temp_catch.csv or temp_rain.csv in the start-up directory, the
// cleaning pass uses file_out.tmp there; full paths are used throughout, so the working
// directory does not matter. A reader's message names the spreadsheet the user picked and
// its row (a line of the converted text is a row of the sheet), never the scratch file; a row
// with an empty cell is refused before the reader sees it (CheckFilledCells).
//
// The file dialogs show the spreadsheets the converter reads (.xls, .xlsx, .ods) and .csv
// files first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/workflow_state.h"
#include "app/workflow_view.h"

namespace orvante {

// The converter program under the start-up directory.
#ifdef _WIN32
inline constexpr const char* ConverterProgramName = "orvante-xls2csv.exe";
#else
inline constexpr const char* ConverterProgramName = "orvante-xls2csv";
#endif

class TLoadingWindow {
 public:
  static constexpr const char* Caption = "ORVANTE2010 Loading Data Files for Simulation";
  static constexpr const char* NotLoaded = "NOT LOADED";
  static constexpr const char* Loaded = "LOADED";

  TLoadingWindow(TWorkflowState& state, TWorkflowView& view) : State(state), View(view) {}

  // The file dialog: true with fileName set to the picked path (blanks at both ends removed),
  // or false after the message "File loading Aborted!".
  bool myOpen_dialog(const std::string& title, const std::string& filter,
                     std::filesystem::path& fileName, int filterIndex,
                     const std::string& defaultExtension);
  // The "Load catchment" and "Load Rainfall" buttons. Errors of the conversion and the
  // readers are raised to the caller; the loaded flag and status text then stay as they were.
  void LoadCatchment();
  void LoadRainfall();
  // The "check catchment" button.
  void CheckCatchment();

  std::string Edit1;  // the picked catchment path
  std::string Edit2;  // the picked rainfall path
  std::string Label3 = NotLoaded;
  std::string Label4 = NotLoaded;

 private:
  TWorkflowState& State;
  TWorkflowView& View;
};

// Converts the spreadsheet at sourcePath into startDir/targetName with the converter
// startDir/ConverterProgramName, then cleans the text (CleanConvertedLines). A converter that
// ends with an error raises EInOutError with the converter's own message. Returns the
// converter's lines before cleaning.
std::vector<std::string> ConvertSpreadsheet(const std::filesystem::path& startDir,
                                            const std::filesystem::path& sourcePath,
                                            const std::string& targetName);

// The cleaning pass on converted lines: blanks at both ends removed, every ";" and every
// double quote turned into a blank. No lines give one empty line.
std::vector<std::string> CleanConvertedLines(const std::vector<std::string>& lines);

// The rows of a converted sheet that must hold a number in each of their first cells: from
// row FirstRow (1-based) the first CellCount cells, for Rows rows or, when Rows is 0, up to the
// first empty row.
struct TFilledCells {
  int FirstRow = 1;
  int CellCount = 0;
  int Rows = 0;
};
// The catchment sheet: its header (row 2, ten values) and its element rows (from row 4, 47).
inline constexpr TFilledCells CatchmentHeaderCells{2, 10, 1};
inline constexpr TFilledCells CatchmentElementCells{4, 47, 0};
// The rainfall sheet: time and cumulative depth on every row.
inline constexpr TFilledCells RainfallCells{1, 2, 0};

// Raises EConvertError naming the spreadsheet, the row and the column when a row of `cells`
// has an empty cell among the cells it needs, or fewer cells: the readers take the values of a
// row in turn across line ends, so such a row would silently take its values from the next
// one. `lines` are the converter's lines before cleaning (cells separated by ";"); a text
// without any ";" (a blank-separated text file) is the readers' business.
void CheckFilledCells(const std::vector<std::string>& lines, const TFilledCells& cells,
                      const std::filesystem::path& spreadsheet);

}  // namespace orvante
