// hydrographs.csv: the hydrograph rows of every computed element as one tidy table (one row per
// element and time step), numbers as the shortest text that reads back to the same double.
// Unlike the hydrograph files' two-decimal minutes, the times are exact, so that the discharge
// integrates to the runoff volume of the run.
#include "base/errors.h"
#include "base/number_format.h"
#include "reports/report_files.h"
#include "reports/scriptable_outputs.h"
#include "sim/unit_conversion.h"

namespace orvante {

std::vector<std::string> HydrographTableHeaders(std::int32_t timeUnits) {
  return {"element",
          "time [min]",
          "catchment time [" + TimeUnitName(timeUnits) + "]",
          "rain [mm/h]",
          "infiltration [mm/h]",
          "runoff [mm/h]",
          "discharge [m^3/s]",
          "sediment concentration [m^3/m^3]",
          "sediment discharge [kg/min]"};
}

std::vector<double> HydrographTableRow(const TElementResult& element, const TStepRow& row,
                                       std::int32_t timeUnits) {
  const double secondsPerUnit = TimeUnitFactor(timeUnits);
  const double catchmentTime = secondsPerUnit > 0.0 ? 60.0 * row.Time / secondsPerUnit : 0.0;
  return {static_cast<double>(element.ElementNo),
          row.Time,
          catchmentTime,
          row.Rain,
          row.Infiltration,
          row.Runoff,
          row.Discharge,
          row.Concentration,
          row.SedimentDischarge};
}

void WriteHydrographTable(const std::filesystem::path& path, const TRunResult& result,
                          std::int32_t timeUnits) {
  // One part for the header, then one part per element: a long run never needs the whole
  // table in memory as text.
  std::size_t next = 0;  // 0 the header, then 1 + element index
  try {
    WriteFileReplacing(path, [&](std::string& part) {
      if (next > result.Elements.size()) return false;
      if (next == 0) {
        const auto headers = HydrographTableHeaders(timeUnits);
        for (std::size_t c = 0; c < headers.size(); ++c) {
          if (c > 0) part += ',';
          part += headers[c];
        }
        part += '\n';
      } else {
        const TElementResult& element = result.Elements[next - 1];
        for (const TStepRow& row : element.Rows) {
          const auto values = HydrographTableRow(element, row, timeUnits);
          part += FormatInteger(element.ElementNo);
          for (std::size_t c = 1; c < values.size(); ++c) {
            part += ',';
            part += FormatRoundTrip(values[c]);
          }
          part += '\n';
        }
      }
      ++next;
      return true;
    });
  } catch (const EMathError& notFinite) {
    // A value that is not a number never reaches the file.
    ThrowReportError(path, notFinite.what());
  }
}

}  // namespace orvante
