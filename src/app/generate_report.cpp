// GENERATE REPORT with the report writers of reports/: kept apart from the rest of the
// workflow so that a program that never writes reports does not link them.
#include "app/workflow.h"
#include "reports/reports.h"

namespace orvante {

void TOrvanteWorkflow::GenerateReport() {
  GenerateReport(WriteReports);
}

}  // namespace orvante
