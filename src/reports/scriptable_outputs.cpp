// Writing of the machine-readable outputs of a run into its output directory.
#include "reports/scriptable_outputs.h"

#include "base/number_format.h"
#include "reports/report_files.h"

namespace orvante {

// Each output is written inside its own AttemptWrite, so an exception from one becomes a returned
// message; the unit name helper labels the table's catchment time column.
std::string TimeUnitName(std::int32_t timeUnits) {
  switch (timeUnits) {
    case 1:
      return "s";
    case 2:
      return "min";
    case 3:
      return "h";
  }
  // Any other code still gives a usable label: 7 yields "unit code 7".
  return "unit code " + FormatInteger(timeUnits);
}

std::vector<std::string> WriteScriptableOutputs(const std::filesystem::path& directory,
                                                const TRunResult& result,
                                                const TCatchment& catchment,
                                                const TRunDescription& description) {
  std::vector<std::string> failures;
  AttemptWrite(failures, [&] {
    // SummaryJson builds the whole text before WriteFileReplacing starts, so an unreadable input
    // file leaves an earlier summary.json untouched.
    WriteFileReplacing(directory / SummaryJsonFileName,
                       SummaryJson(result, catchment, description));
  });
  AttemptWrite(failures, [&] {
    WriteHydrographTable(directory / HydrographTableFileName, result,
                         catchment.TCatchmentRec.TimeUnits);
  });
  return failures;
}

}  // namespace orvante
