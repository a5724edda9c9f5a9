// Construction of the simulation object.
#include "sim/simulation.h"

#include "base/number_format.h"
#include "base/numeric.h"

namespace orvante {

TSimulationOrvante2007::TSimulationOrvante2007(const TCatchment& catchment, const TEvent& event,
                                               TLogFile& log)
    : TRunInput(catchment, event, log) {
  // A run starts from a clean floating-point state: a flag that code before the run left
  // set must not be taken for an error of the run.
  ClearFloatErrors();
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  TimeStepCount =
      WithFloatChecks([&] { return Ceil(header.SimulationTime / header.TimeStep) + 3; });
  LogLine(" Number of timesteps: " + FormatInteger(TimeStepCount));
  SizeState();
  StopFlag = false;
  CompletedFlag = false;
}

TSimulationOrvante2007::~TSimulationOrvante2007() = default;

}  // namespace orvante
