// The state the desktop workflow keeps for the lifetime of the program: the start-up
// directory under which the installation and the output directory lie, the loaded input
// files and records, and the result of the last run (a value that the reports, the graphs and
// the results table read).
#pragma once

#include <filesystem>
#include <memory>

#include "data/catchment.h"
#include "data/event.h"
#include "data/input_check.h"
#include "sim/model_run.h"

namespace orvante {

// The run settings of GENERAL SETUP (beyond the catchment file's header), kept for the program's
// lifetime and applied to every run.
struct TRunSettings {
  // The model options of every run: the sediment exchange and filled rills as GENERAL SETUP
  // chooses them; the input check always runs (the window offers no way round it).
  TModelOptions Model;
};

struct TWorkflowState {
  std::filesystem::path StartDir;  // working directory at start-up; installation paths lie under it
  bool CatchmentLoaded = false;    // a catchment file was loaded in the loading window
  bool RainfallLoaded = false;     // a rainfall file was loaded in the loading window
  bool DataFilesLoaded = false;    // the loading window was closed with OK after both loads
  bool SimulationDone = false;     // the last run terminated normally
  std::unique_ptr<TCatchment> Catchment;
  std::unique_ptr<TEvent> Event;
  std::unique_ptr<TRunResult> LastRun;      // the last finished run; null before the first
  std::filesystem::path CatchmentFileName;  // the picked spreadsheets
  std::filesystem::path RainfallFileName;
  TInputSources Sources;  // the loaded files' names and the catchment's lines, for the check
  TRunSettings Settings;
};

}  // namespace orvante
