#include "sim/model_options.h"

namespace orvante {

std::string_view SedimentExchangeName(TSedimentExchange exchange) {
  return exchange == TSedimentExchange::Described ? "described" : "stable";
}

std::optional<TSedimentExchange> SedimentExchangeFromName(std::string_view name) {
  for (const TSedimentExchange exchange : SedimentExchanges) {
    if (name == SedimentExchangeName(exchange)) return exchange;
  }
  return std::nullopt;
}

std::string SedimentExchangeNames() {
  std::string names;
  for (const TSedimentExchange exchange : SedimentExchanges) {
    names += (names.empty() ? "" : ", ") + std::string(SedimentExchangeName(exchange));
  }
  return names;
}

std::vector<std::string> ModelOptionLogLines(const TModelOptions& options) {
  std::vector<std::string> lines;
  if (options.SedimentExchange == TSedimentExchange::Stable) {
    lines.emplace_back(
        " Sediment exchange: stable (transport-capacity deficit at the new time level)");
  }
  if (options.KeepFilledRills) lines.emplace_back(" Filled rills: kept");
  return lines;
}

}  // namespace orvante
