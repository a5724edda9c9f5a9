// The water balance and concentration-cap lines of a normal run (see run_summary.h).
#include "reports/run_summary.h"

#include <algorithm>

#include "base/number_format.h"

namespace orvante {

namespace {

// Width of the label column of the summary lines ("  rainfall" and its padding).
constexpr std::size_t LabelWidth = 16;
// A removal above this share of the element's sediment yield gets a warning line.
constexpr double CapWarningShare = 0.01;

// The label padded to the label column (at least one blank after it), then the value.
std::string FigureLine(std::string label, double value, const char* unit = "") {
  label.resize(std::max(label.size() + 1, LabelWidth), ' ');
  return label + FormatFixed(value, 15, 3) + unit;
}

// The warning of an element whose removed sediment [kg] exceeds CapWarningShare of its
// sediment yield [kg].
std::string CapWarning(std::int32_t elementNo, double removed, double yield) {
  return "warning: the concentration cap removed " + FormatFixed(removed, 15, 3) +
         " kg of sediment in element " + FormatInteger(elementNo) + ", " +
         (yield > 0.0 ? FormatFixed(100.0 * removed / yield, 15, 1) + " %"
                      : std::string("more than all")) +
         " of its sediment yield of " + FormatFixed(yield, 15, 3) + " kg";
}

}  // namespace

std::vector<std::string> WaterBalanceLines(const TWaterBalance& wb) {
  return {"Catchment water balance (mm over the element area):",
          FigureLine("  rainfall", wb.TotalRainfallDepth),
          FigureLine("  runoff", wb.BasinRunoff),
          FigureLine("  infiltration", wb.PlaneInfiltrationTotal + wb.ChannelInfiltrationTotal),
          FigureLine("  storage", wb.PlaneStorage + wb.ChannelStorage + wb.PondStorage),
          FigureLine("  balance error", wb.BalanceError, " %")};
}

std::vector<std::string> CapRemovedSedimentLines(const TRunResult& result) {
  if (result.Catchment.TCatchmentRec.SedimentLevel < 1) return {};
  double total = 0.0;
  std::vector<std::string> lines = {"Sediment removed by the concentration cap (kg):"};
  std::vector<std::string> warnings;
  for (const TElementResult& element : result.Elements) {
    const double removed = element.Summary.CapRemovedSediment;  // [kg]
    if (!(removed > 0.0)) continue;
    total += removed;
    lines.push_back(FigureLine("  element " + FormatInteger(element.ElementNo), removed));
    const double yield = element.Summary.SedimentYield;  // [kg]
    if (removed > CapWarningShare * yield) {
      warnings.push_back(CapWarning(element.ElementNo, removed, yield));
    }
  }
  lines.push_back(FigureLine("  total", total));
  lines.insert(lines.end(), warnings.begin(), warnings.end());
  return lines;
}

}  // namespace orvante
