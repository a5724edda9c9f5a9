#include "sim/model_options.h"

namespace orvante {

std::string_view SedimentExchangeName(TSedimentExchange exchange) {
  return exchange == TSedimentExchange::Described ? "described" : "stable";
}

std::optional<TSedimentExchange> SedimentExchangeFromName(std::string_view name) {
  for (const TSedimentExchange exchange :
       {TSedimentExchange::Stable, TSedimentExchange::Described}) {
    if (name == SedimentExchangeName(exchange)) return exchange;
  }
  return std::nullopt;
}

}  // namespace orvante
