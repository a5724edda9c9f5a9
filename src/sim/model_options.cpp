/*
 * Turns the sediment exchange into its name and back, and a run's options into log lines; parsing
 * and listing both walk SedimentExchanges and take each text from SedimentExchangeName, so the two
 * stay in step.
 */
#include "sim/model_options.h"

namespace orvante {

std::string_view SedimentExchangeName(TSedimentExchange exchange) {
  return exchange == TSedimentExchange::Original ? "original" : "stable";
}

// The original exchange's earlier name, still accepted so that scripts written with it run.
constexpr std::string_view OriginalExchangeAlias = "described";

std::optional<TSedimentExchange> SedimentExchangeFromName(std::string_view name) {
  for (const TSedimentExchange exchange : SedimentExchanges) {
    if (name == SedimentExchangeName(exchange)) return exchange;
  }
  // Tested outside the loop, so the alias is accepted as input but does not appear in
  // SedimentExchangeNames. Matching is exact: "Stable" with a capital yields nullopt.
  if (name == OriginalExchangeAlias) return TSedimentExchange::Original;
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
