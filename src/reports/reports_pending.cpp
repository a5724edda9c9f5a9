// The report writers are not part of this build yet: GENERATE REPORT ends with this error in
// the error dialog, never with a pretended success. Replaced by the static summary and table
// report writers.
#include "base/errors.h"
#include "reports/reports.h"

namespace orvante {

void WriteReports(const TSimulationOrvante2007&, const std::filesystem::path&,
                  std::chrono::system_clock::time_point) {
  throw EOrvanteError("The reports cannot be written yet by this version of the program");
}

}  // namespace orvante
