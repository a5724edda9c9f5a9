// The model options of a run: the choices that change what the engine computes, and whether
// the inputs are checked before it runs, as one record that every way of running the model
// (orvante run, calibrate, ensemble, the desktop program, the Python module) fills and every
// record of a run (the log's header, summary.json, the calibration and ensemble JSON) writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

// How the sediment continuity of a node takes the transport-capacity deficit cmx - F C.
enum class TSedimentExchange : std::uint8_t {
  // At the new time level, solved with the concentration it sets: a smooth sedigraph at any
  // time step.
  Stable,
  // At the old time level, with the near-bed factor's fitted curve as it stands, as the model
  // was first published: with deposition fast against the node's storage (coarse grains,
  // shallow flow) the concentration alternates between two levels from one step to the next.
  // Kept for comparisons with that formulation.
  Original,
};

// Every sediment exchange, in the order the help and the messages list them.
inline constexpr TSedimentExchange SedimentExchanges[] = {TSedimentExchange::Stable,
                                                          TSedimentExchange::Original};

struct TModelOptions {
  TSedimentExchange SedimentExchange = TSedimentExchange::Stable;
  // A rill that deposition fills beyond its depth stays filled (depth 0, its bottom widened
  // to its former top width) with one warning per element in the log, and the run goes on;
  // false: the run ends with "Excess rill fill".
  bool KeepFilledRills = false;
  // The client runs the input check (data/input_check.h) before the engine and runs nothing
  // when it refuses the inputs; false: the model runs on the inputs as read. The engine itself
  // never reads it: a run whose inputs pass the check computes the same either way.
  bool InputCheck = true;
};

// "stable" or "original": the option's value as the command line, the log and the JSON
// records write it.
std::string_view SedimentExchangeName(TSedimentExchange exchange);
// The exchange a name gives, or nothing for a name that is not one. "described", the
// original exchange's earlier name, is still accepted for it.
std::optional<TSedimentExchange> SedimentExchangeFromName(std::string_view name);
// "stable, original": every exchange's name, for help texts and messages.
std::string SedimentExchangeNames();
// What the choice of exchange does, in the words of the command line's help, the desktop
// program's set-up window and the Python module's documentation.
inline constexpr const char* SedimentExchangeHelp =
    "how a node's sediment continuity takes the transport-capacity deficit: stable (at the new "
    "time level: a smooth sedigraph at any time step) or original (at the old time level, as "
    "first published: the concentration may alternate between two levels from step to step "
    "where deposition is fast)";

// The lines the log writes after its header, one per option whose value departs from the
// model's first published formulation (the original exchange, filled rills ending the run);
// none for that formulation, so its log stays as it always was. The input check is not
// among them: it changes no computed value.
std::vector<std::string> ModelOptionLogLines(const TModelOptions& options);

}  // namespace orvante
