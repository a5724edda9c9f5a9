// The end-of-run summary and the per-element results rows (see run_results.h).
#include "app/run_results.h"

#include <algorithm>
#include <string_view>

#include "base/number_format.h"
#include "base/units.h"
#include "data/text_tokens.h"

namespace orvante {

namespace {

// The line that opens a plane's water balance block in the log, and the prefix of the block's
// balance error line ("ERROR\t" and the error in per cent).
constexpr std::string_view PlaneBalanceHeading = "**** WATER BALANCE AT end OF PLANE ****";
constexpr std::string_view PlaneBalanceErrorPrefix = "ERROR\t";

// The balance error of every plane's water balance block in the log, in log order.
std::vector<double> PlaneBalanceErrors(const std::vector<std::string>& logLines) {
  std::vector<double> errors;
  bool inBlock = false;
  for (const std::string& line : logLines) {
    if (line == PlaneBalanceHeading) {
      inBlock = true;
    } else if (inBlock && line.rfind(PlaneBalanceErrorPrefix, 0) == 0) {
      const TParsedReal value =
          ParseRealToken(TrimBlanks(std::string_view(line).substr(PlaneBalanceErrorPrefix.size())));
      errors.push_back(value.Status == TNumberStatus::Ok ? value.Value : 0.0);
      inBlock = false;
    }
  }
  return errors;
}

// "  name" padded to the column of the command line's balance lines, then the value.
std::string BalanceLine(const char* name, double millimetres, const char* unit = "") {
  std::string line = std::string("  ") + name;
  line.resize(16, ' ');
  return line + FormatFixed(millimetres, 15, 3) + unit;
}

// The sediment the 0.3 m^3/m^3 concentration cap removed [kg], per element that lost any and in
// total, with a warning line where it exceeds 1 % of the element's sediment yield; nothing when
// the run computed no sediment or the cap removed none.
void AddCapRemovedSediment(const TRunResult& result, std::vector<std::string>& lines) {
  constexpr double WarningShare = 0.01;
  if (!result.Simulation || result.Simulation->Catchment.TCatchmentRec.SedimentLevel < 1) return;
  double total = 0.0;
  std::vector<std::string> elements;
  std::vector<std::string> warnings;
  for (const TElementResult& element : result.Elements) {
    const double removed = element.Summary.CapRemovedSediment;
    if (!(removed > 0.0)) continue;
    total += removed;
    std::string label = "  element " + FormatInteger(element.ElementNo);
    label.resize(std::max<std::size_t>(label.size() + 1, 16), ' ');
    elements.push_back(label + FormatFixed(removed, 15, 3));
    const double yield = element.Summary.SedimentYield;
    if (removed > WarningShare * yield) {
      warnings.push_back("warning: the concentration cap removed " + FormatFixed(removed, 15, 3) +
                         " kg of sediment in element " + FormatInteger(element.ElementNo) + ", " +
                         (yield > 0.0 ? FormatFixed(100.0 * removed / yield, 15, 1) + " %"
                                      : std::string("more than all")) +
                         " of its sediment yield of " + FormatFixed(yield, 15, 3) + " kg");
    }
  }
  lines.push_back("Sediment removed by the concentration cap (kg):");
  lines.insert(lines.end(), elements.begin(), elements.end());
  lines.push_back(BalanceLine("total", total));
  lines.insert(lines.end(), warnings.begin(), warnings.end());
}

}  // namespace

std::vector<TElementRow> ElementRows(const TRunResult& result) {
  const std::vector<double> planeErrors = PlaneBalanceErrors(result.LogLines);
  std::size_t plane = 0;
  std::vector<TElementRow> rows;
  for (const TElementResult& element : result.Elements) {
    TElementRow row;
    row.ElementNo = element.ElementNo;
    row.Kind = element.Kind;
    row.Area = element.ContributingArea;
    const double area = element.ContributingArea;
    if (area > 0.0) {
      row.RunoffDepth = element.Summary.TotalRunoffVolume / area * units::MillimetresPerMetre;
      row.SedimentYield = element.Summary.SedimentYield / units::KilogramsPerTonne /
                          (area / units::SquareMetresPerHectare);
    }
    for (const TStepRow& step : element.Rows) {
      if (step.Discharge * units::SecondsPerMinute > row.PeakDischarge) {
        row.PeakDischarge = step.Discharge * units::SecondsPerMinute;
        row.PeakTime = step.Time;
      }
    }
    if (element.Kind == TElementKind::Plane) {
      if (plane < planeErrors.size()) row.BalanceError = planeErrors[plane];
      ++plane;
    } else {
      row.BalanceError = element.Summary.BalanceErrorPercent;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> RunSummaryLines(const TRunResult& result,
                                         const std::filesystem::path& outputDir) {
  std::vector<std::string> lines;
  if (result.Stopped) {
    lines.push_back("ORVANTE 2010: simulation cancelled");
    lines.push_back("The earlier outputs in " + outputDir.string() + " are kept as they were");
    return lines;
  }
  if (!result.Normal) {
    lines.push_back("ORVANTE 2010: simulation terminated with ANOMALY");
    if (!result.LogPath.empty()) lines.push_back("Log: " + result.LogPath.string());
    lines.insert(lines.end(), result.ErrorLines.begin(), result.ErrorLines.end());
    return lines;
  }
  const TWaterBalance& wb = result.WaterBalance;
  lines.push_back("ORVANTE 2010: simulation terminated NORMALLY");
  lines.push_back("Outputs in " + outputDir.string() + " (log: " + result.LogPath.string() + ")");
  lines.push_back("Catchment water balance (mm over the element area):");
  lines.push_back(BalanceLine("rainfall", wb.TotalRainfallDepth));
  lines.push_back(BalanceLine("runoff", wb.BasinRunoff));
  lines.push_back(
      BalanceLine("infiltration", wb.PlaneInfiltrationTotal + wb.ChannelInfiltrationTotal));
  lines.push_back(BalanceLine("storage", wb.PlaneStorage + wb.ChannelStorage + wb.PondStorage));
  lines.push_back(BalanceLine("balance error", wb.BalanceError, " %"));
  AddCapRemovedSediment(result, lines);
  if (!result.Elements.empty()) {
    const TElementResult& outlet = result.Elements.back();
    const std::vector<TElementRow> rows = ElementRows(result);
    lines.push_back("Sediment yield at the outlet (element " + FormatInteger(outlet.ElementNo) +
                    "): " + FormatFixed(outlet.Summary.SedimentYield, 15, 1) + " kg, " +
                    FormatFixed(rows.back().SedimentYield, 15, 3) + " t/ha");
  }
  return lines;
}

}  // namespace orvante
