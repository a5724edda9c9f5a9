// The model options of a run: the choices that change what the engine computes, as one record
// that every way of running the model (orvante run, calibrate, ensemble, the desktop program,
// the Python module) fills and every record of a run (the log's header, summary.json, the
// calibration and ensemble JSON) writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvante {

// How the sediment continuity of a node takes the transport-capacity deficit cmx - F C.
enum class TSedimentExchange : std::uint8_t {
  // At the new time level, solved with the concentration it sets: a smooth sedigraph at any
  // time step.
  Stable,
  // At the old time level, as the model was first published: with deposition fast against
  // the node's storage (coarse grains, shallow flow) the concentration alternates between two
  // levels from one step to the next. Kept for comparisons with that formulation.
  Described,
};

struct TModelOptions {
  TSedimentExchange SedimentExchange = TSedimentExchange::Described;
  // A rill that deposition fills beyond its depth stays filled (depth 0, its bottom widened
  // to its former top width) with one warning per element in the log, and the run goes on;
  // false: the run ends with "Excess rill fill".
  bool KeepFilledRills = false;
};

// "stable" or "described": the option's value as the command line, the log and the JSON
// records write it.
std::string_view SedimentExchangeName(TSedimentExchange exchange);
// The exchange a name gives, or nothing for a name that is not one.
std::optional<TSedimentExchange> SedimentExchangeFromName(std::string_view name);

}  // namespace orvante
