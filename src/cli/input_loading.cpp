// Loading of the input files for the subcommands.
#include "cli/input_loading.h"

#include <iostream>

#include "base/errors.h"
#include "data/readers.h"

namespace orvante::cli {

bool LoadInputs(const std::string& command, const std::string& catchmentPath,
                const std::string& rainfallPath, LoadedInputs& inputs) {
  try {
    inputs.Catchment = std::make_unique<TCatchment>();
    ReadCatchment(*inputs.Catchment, catchmentPath);
    if (!rainfallPath.empty()) {
      inputs.Event = std::make_unique<TEvent>();
      ReadRainfall(*inputs.Event, rainfallPath);
    }
  } catch (const EOrvanteError& error) {
    std::cerr << "orvante " << command << ": " << error.what() << "\n";
    return false;
  }
  return true;
}

}  // namespace orvante::cli
