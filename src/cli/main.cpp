// orvante: the command-line face of the simulation, for batch runs and scripts.
#include <CLI/CLI.hpp>

#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Orvante: rainfall, runoff and soil erosion of one event on a small catchment"};
  app.require_subcommand(1);
  int status = 0;
  orvante::cli::AddInspectCommand(app, status);
  orvante::cli::AddRunCommand(app, status);
  orvante::cli::AddPlotCommand(app, status);
  orvante::cli::AddCompareCommand(app, status);
  orvante::cli::AddCalibrateCommand(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return status;
}
