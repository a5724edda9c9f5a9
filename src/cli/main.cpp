// orvante: the command-line face of the simulation, for batch runs and scripts.
#include <CLI/CLI.hpp>
#include <iostream>

#include "base/version.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Orvante: rainfall, runoff and soil erosion of one event on a small catchment"};
  app.require_subcommand(1);
  app.fallthrough();  // --quiet after the subcommand's arguments too
  app.set_version_flag("--version", std::string("orvante ") + orvante::ProgramVersion +
                                        "\ncommit " + orvante::ProgramCommit);
  app.add_flag("--quiet,-q")
      ->description(
          "print nothing on standard output but what was asked for; "
          "errors still go to standard error");
  app.footer(orvante::cli::HelpFooter);
  int status = 0;
  orvante::cli::AddInspectCommand(app, status);
  orvante::cli::AddRunCommand(app, status);
  orvante::cli::AddPlotCommand(app, status);
  orvante::cli::AddCompareCommand(app, status);
  orvante::cli::AddCalibrateCommand(app, status);
  orvante::cli::AddEnsembleCommand(app, status);
  if (const auto unknown = orvante::cli::UnknownSubcommand(app, argc, argv)) {
    std::cerr << *unknown << "\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return status;
}
