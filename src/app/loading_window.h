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

#include "app/workflow_state.h"
#include "app/workflow_view.h"
#include "services/spreadsheet_loading.h"

namespace orvante {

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

}  // namespace orvante
