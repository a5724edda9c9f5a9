// The end-of-run summary and the per-element results rows (see run_results.h).
#include "app/run_results.h"

#include "base/number_format.h"
#include "base/units.h"
#include "reports/run_summary.h"

namespace orvante {

// Turns a finished run's result into display data: a row of derived figures per element, and text
// lines that depend on how the run ended. RunSummaryLines takes the outlet's yield per hectare
// from ElementRows, so text and table agree. Neither function changes the result.
std::vector<TElementRow> ElementRows(const TRunResult& result) {
  std::vector<TElementRow> rows;
  for (const TElementResult& element : result.Elements) {
    TElementRow row;
    row.ElementNo = element.ElementNo;
    row.Kind = element.Kind;
    row.Area = element.ContributingArea;
    const double area = element.ContributingArea;
    // Without a positive area both figures stay 0, which avoids a division by zero. With 20000
    // m^2, 300 m^3 of runoff gives 15 mm, and 500 kg of sediment is 0.5 t over 2 ha, so 0.25 t/ha.
    if (area > 0.0) {
      row.RunoffDepth = element.Summary.TotalRunoffVolume / area * units::MillimetresPerMetre;
      row.SedimentYield = element.Summary.SedimentYield / units::KilogramsPerTonne /
                          (area / units::SquareMetresPerHectare);
    }
    for (const TStepRow& step : element.Rows) {
      // The strict comparison keeps the earliest of equal peaks; without a positive discharge,
      // peak and time stay 0.
      if (step.Discharge * units::SecondsPerMinute > row.PeakDischarge) {
        row.PeakDischarge = step.Discharge * units::SecondsPerMinute;
        row.PeakTime = step.Time;
      }
    }
    row.BalanceError = element.Summary.BalanceErrorPercent;
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> RunSummaryLines(const TRunResult& result,
                                         const std::filesystem::path& outputDir) {
  std::vector<std::string> lines;
  // Tested before Normal, so a cancelled run is not reported as an anomaly.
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
  lines.push_back("ORVANTE 2010: simulation terminated NORMALLY");
  lines.push_back("Outputs in " + outputDir.string() + " (log: " + result.LogPath.string() + ")");
  for (std::vector<std::string> part :
       {WaterBalanceLines(result.WaterBalance), CapRemovedSedimentLines(result)}) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  // Calling back() needs a non-empty list. Rows keep the elements' order and count, so rows.back()
  // is the outlet too.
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
