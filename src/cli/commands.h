// The subcommands of the orvante command-line program. Each registers itself on the
// application and stores its exit status in status when it runs:
// 0 success, 1 a run that ended with an anomaly, 2 unusable arguments or unreadable input.
#pragma once

#include <CLI/CLI.hpp>

namespace orvante::cli {

void AddInspectCommand(CLI::App& app, int& status);
void AddRunCommand(CLI::App& app, int& status);
void AddPlotCommand(CLI::App& app, int& status);
void AddCompareCommand(CLI::App& app, int& status);
void AddCalibrateCommand(CLI::App& app, int& status);

}  // namespace orvante::cli
