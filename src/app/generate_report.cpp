// GENERATE REPORT with the report writers of reports/: kept apart from the rest of the
// workflow so that a program that never writes reports does not link them. The reports go to
// the output directory; a report that cannot be written raises its message, which the window
// shows.
#include <string>

#include "app/workflow.h"
#include "base/errors.h"
#include "reports/report_files.h"

namespace orvante {

void TOrvanteWorkflow::GenerateReport() {
  GenerateReport([](const TRunResult& result, const std::filesystem::path& outputDir,
                    std::chrono::system_clock::time_point) {
    std::string failures;
    for (const auto& failure : WriteRunReports(outputDir, result)) {
      failures += (failures.empty() ? "" : "\n") + failure;
    }
    if (!failures.empty()) throw EInOutError(failures);
  });
}

}  // namespace orvante
