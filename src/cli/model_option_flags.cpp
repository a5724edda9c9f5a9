#include "cli/model_option_flags.h"

#include <string>

namespace orvante::cli {

void AddModelOptionFlags(CLI::App& command, TModelOptions& options) {
  // The help lists the exchanges by their names; the check takes every name
  // SedimentExchangeFromName knows, the earlier name of the original exchange too.
  std::string names;
  for (const TSedimentExchange exchange : SedimentExchanges) {
    names += (names.empty() ? "" : ",") + std::string(SedimentExchangeName(exchange));
  }
  const CLI::Validator known(
      [](const std::string& name) {
        return SedimentExchangeFromName(name) ? std::string()
                                              : name + " not in {" + SedimentExchangeNames() + "}";
      },
      "{" + names + "}");
  command
      .add_option_function<std::string>(
          "--sediment-exchange",
          [&options](const std::string& name) {
            // The check below runs before this: the name is one SedimentExchangeFromName knows.
            options.SedimentExchange = *SedimentExchangeFromName(name);
          },
          SedimentExchangeHelp)
      ->check(known)
      ->default_str(std::string(SedimentExchangeName(options.SedimentExchange)))
      ->type_name("NAME");
  command.add_flag_callback(
      "--keep-filled-rills", [&options] { options.KeepFilledRills = true; },
      "a rill filled by deposition stays filled (depth 0) with a warning in the log, instead "
      "of ending the run with \"Excess rill fill\"");
  command.add_flag_callback(
      "--no-check", [&options] { options.InputCheck = false; },
      "run the model on the inputs as read, without the input check that refuses inputs "
      "certain to fail or to give wrong results");
}

}  // namespace orvante::cli
