// Channel elements are computed by a procedure that this build does not contain yet: a run
// that meets one ends through the driver's handler with this error, never with a pretended
// success.
#include "sim/simulation.h"

namespace orvante {

void TSimulationOrvante2007::Channel() {
  throw EOrvanteError("Channel elements cannot be computed yet by this version of the program");
}

}  // namespace orvante
