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
            options.SedimentExchange = *SedimentExchangeFromName(name);  // checked below
          },
          "how a node's sediment continuity takes the transport-capacity deficit: stable (at "
          "the new time level: a smooth sedigraph at any time step) or described (at the old "
          "time level, as first published: the concentration may alternate between two levels "
          "from step to step where deposition is fast)")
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
