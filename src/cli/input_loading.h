// Loading of the catchment and rainfall files for the subcommands: a reader error goes to
// standard error with the command's name, and the caller exits with status 2.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "data/catchment.h"
#include "data/event.h"
#include "data/input_check.h"
#include "services/spreadsheet_loading.h"
#include "sim/model_options.h"

namespace orvante::cli {

struct LoadedInputs {
  std::unique_ptr<TCatchment> Catchment;
  std::unique_ptr<TEvent> Event;  // null when no rainfall path was given
  TInputSources Sources;          // file names and the catchment's lines, for the input check
  // The files read (InputFilePath of the names given): the summary's fingerprints read them.
  std::string CatchmentFile, RainfallFile;
};

// Reads the catchment, and the rainfall when rainfallPath is not empty. False, after the
// message on standard error, when a file cannot be read.
bool LoadInputs(const std::string& command, const std::string& catchmentPath,
                const std::string& rainfallPath, LoadedInputs& inputs);

// Runs the input check on loaded inputs and prints its findings on standard error: each
// warning as "warning: TEXT", each refusal as "orvante COMMAND: TEXT". True when nothing is
// refused.
bool CheckLoadedInputs(const std::string& command, const LoadedInputs& inputs);

// The input check before the first run of a command that runs the model: when
// model.InputCheck is set, runs CheckLoadedInputs and, on a refusal, adds that nothing was run
// and that --no-check would run it. True when the command may run the model.
bool InputsMayRun(const std::string& command, const LoadedInputs& inputs,
                  const TModelOptions& model);

}  // namespace orvante::cli
