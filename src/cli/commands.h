// The subcommands of the orvante command-line program. Each registers itself on the
// application and stores its exit status in status when it runs:
// 0 success, 1 a run that ended with an anomaly, 2 unusable arguments or unreadable input.
#pragma once

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "services/output_transaction.h"

namespace orvante::cli {

void AddInspectCommand(CLI::App& app, int& status);
void AddRunCommand(CLI::App& app, int& status);
void AddPlotCommand(CLI::App& app, int& status);
void AddCompareCommand(CLI::App& app, int& status);
void AddCalibrateCommand(CLI::App& app, int& status);
void AddApplyCommand(CLI::App& app, int& status);
void AddEnsembleCommand(CLI::App& app, int& status);
// Built only with GDAL (ORVANTE_TERRAIN).
void AddDelineateCommand(CLI::App& app, int& status);
void AddMapCommand(CLI::App& app, int& status);

// The exit statuses of every subcommand.
namespace exit_status {
inline constexpr int Success = 0;
inline constexpr int Anomaly = 1;        // a run that ended with an anomaly; an output not written
inline constexpr int UnusableInput = 2;  // arguments, unreadable input, refused by the check
inline constexpr int OutputFolder = 3;   // output folder not usable, full, or locked by a run
inline constexpr int OutOfMemory = 4;
inline constexpr int InternalError = 5;  // an error the program did not foresee
inline constexpr int Interrupted = 128;  // plus the signal: 130 SIGINT, 143 SIGTERM
}  // namespace exit_status

// The end of `orvante --help`: the exit statuses, which every subcommand shares, and the
// manual.
inline constexpr const char* HelpFooter =
    "Exit status: 0 success; 1 a run that ended with an anomaly, or an output of a run that "
    "could not be written (the reason is on standard error); 2 unusable arguments, input that "
    "cannot be read, or input refused by the input check; 3 an output folder "
    "that cannot be created or written, is full, or is locked by another run (the earlier "
    "outputs stay as they were); 4 not enough memory; 5 an unforeseen internal error; 130 and "
    "143 stopped by SIGINT (Ctrl-C) or SIGTERM.\n"
    "Manual: docs/README.md in the sources, share/doc/orvante/docs/ where installed; the input "
    "files (the catchment's 47 columns, the rainfall) in docs/inputs.md.";

// The last line of a subcommand's --help: its section of the manual.
inline std::string SubcommandManualLine(const std::string& name) {
  return "Manual: docs/commands.md, section \"orvante " + name +
         "\" (share/doc/orvante/docs/ where installed).";
}

// Runs a command's body and turns what it raises into the exit status: an unusable output
// folder (locked by another run, unusable or full: EOutputError) 3, any other error 2, each
// with its message after "orvante NAME: " on standard error. body returns the status.
template <class Body>
int StatusOf(const char* name, Body&& body) {
  try {
    return body();
  } catch (const EOutputError& error) {
    std::cerr << "orvante " << name << ": " << error.what() << "\n";
    return exit_status::OutputFolder;
  } catch (const std::exception& error) {
    std::cerr << "orvante " << name << ": " << error.what() << "\n";
    return exit_status::UnusableInput;
  }
}

// True when the user gave --quiet: a command then prints on standard output only what it was
// asked for (no outcome lines, no progress bar); errors still go to standard error.
inline bool Quiet(const CLI::App& command) {
  const CLI::App* root = &command;
  while (root->get_parent() != nullptr) root = root->get_parent();
  return root->count("--quiet") > 0;
}

// The message for a command line whose first word that is not an option names no subcommand
// of app ("Unknown subcommand rnu; the subcommands are inspect, run, plot"); none otherwise.
inline std::optional<std::string> UnknownSubcommand(const CLI::App& app, int argc,
                                                    const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.starts_with("-")) continue;
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) {
      if (command->check_name(word)) return std::nullopt;
      names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return "Unknown subcommand " + word + "; the subcommands are " + names +
           " (orvante --help lists them)";
  }
  return std::nullopt;
}

}  // namespace orvante::cli
