// The channel routing step of the implicit kinematic-wave solver: one time step of flow along
// a trapezoidal channel, solved node by node for the flow area [m^2], with infiltration
// through the wetted bed. Until channel routing is available, a channel reaching the solver
// is an error that the caller's handler reports and that stops the run.
#include "sim/simulation.h"

namespace orvante {

void TSimulationOrvante2007::ImplicitChannel(int /*N*/) {
  throw EOrvanteError("Channel routing is not available in this version: element " +
                      std::to_string(CurrentElement.ElementNo) + " cannot be computed");
}

}  // namespace orvante
