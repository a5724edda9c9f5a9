// orvante: the command-line face of the simulation, for batch runs and scripts.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "base/errors.h"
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
  int status = 0;
  orvante::cli::AddInspectCommand(app, status);
  orvante::cli::AddRunCommand(app, status);
  orvante::cli::AddPlotCommand(app, status);
  orvante::cli::AddCompareCommand(app, status);
  orvante::cli::AddCalibrateCommand(app, status);
  orvante::cli::AddApplyCommand(app, status);
  orvante::cli::AddEnsembleCommand(app, status);
#ifdef ORVANTE_TERRAIN
  orvante::cli::AddDelineateCommand(app, status);
  orvante::cli::AddMapCommand(app, status);
#endif
  // Each subcommand's help ends with its own notes and its section of the manual; the exit
  // statuses and the manual's front page end the program's help only (set after the
  // subcommands, which would otherwise inherit them).
  for (CLI::App* command : app.get_subcommands({})) {
    std::string footer = command->get_footer();
    while (!footer.empty() && footer.back() == '\n') footer.pop_back();
    command->footer((footer.empty() ? "" : footer + "\n") +
                    orvante::cli::SubcommandManualLine(command->get_name()));
  }
  app.footer(orvante::cli::HelpFooter);
  if (const auto unknown = orvante::cli::UnknownSubcommand(app, argc, argv)) {
    std::cerr << *unknown << "\n";
    return 2;
  }
  // Every failure ends with one message and a documented status (commands.h), never with
  // an uncaught exception.
  namespace exit_status = orvante::cli::exit_status;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : exit_status::UnusableInput;
  } catch (const orvante::EInOutError& error) {  // an output folder or file that cannot be used
    std::cerr << "orvante: " << error.what() << "\n";
    return exit_status::OutputFolder;
  } catch (const std::filesystem::filesystem_error& error) {
    std::cerr << "orvante: " << error.what() << "\n";
    return exit_status::OutputFolder;
  } catch (const std::bad_alloc&) {
    std::cerr << "orvante: not enough memory\n";
    return exit_status::OutOfMemory;
  } catch (const std::exception& error) {
    std::cerr << "orvante: internal error: " << error.what() << "\n";
    return exit_status::InternalError;
  }
  return status;
}
