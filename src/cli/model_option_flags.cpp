#include "cli/model_option_flags.h"

#include <string>
#include <vector>

namespace orvante::cli {

void AddModelOptionFlags(CLI::App& command, TModelOptions& options) {
  std::vector<std::string> names;
  for (const TSedimentExchange exchange : SedimentExchanges) {
    names.emplace_back(SedimentExchangeName(exchange));
  }
  command
      .add_option_function<std::string>(
          "--sediment-exchange",
          [&options](const std::string& name) {
            // CLI11 runs the IsMember check below before this: the name is one of names.
            options.SedimentExchange = *SedimentExchangeFromName(name);
          },
          SedimentExchangeHelp)
      ->check(CLI::IsMember(names))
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
