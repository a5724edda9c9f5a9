// The texts of the main window's HELP, GENERAL SETUP and Credits buttons ("\r\n" line breaks,
// as the workflow's messages are written).
#pragma once

#include <filesystem>
#include <string>

#include "data/catchment.h"

namespace orvante {

// The workflow in five steps, where the outputs go and where the manual is (docs/desktop.md
// and examples/ in the installation folder startDir).
std::string HelpText(const std::filesystem::path& startDir);

// The general simulation set-up that the catchment file's header gives (simulated time, time
// step, time unit, air temperature, sediment switch, erosion option, infiltration model), or
// how to get one when no catchment is loaded (null).
std::string GeneralSetupText(const TCatchment* catchment, const std::filesystem::path& startDir);

// The model's references as its procedures cite them, and the libraries and programs the
// desktop program uses with their licences.
std::string CreditsText();

}  // namespace orvante
