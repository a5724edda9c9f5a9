// The reports of a finished run (static summary and table report) in the output directory.
#pragma once

#include <chrono>
#include <filesystem>

#include "sim/simulation.h"

namespace orvante {

void WriteReports(const TSimulationOrvante2007& sim, const std::filesystem::path& outputDir,
                  std::chrono::system_clock::time_point now);

}  // namespace orvante
