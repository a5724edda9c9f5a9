// A build without MPI: every ensemble runs in this process alone.
#include "mpi/process_group.h"

namespace orvante {

std::unique_ptr<TProcessGroup> JoinProcessGroup() {
  return std::make_unique<TSingleProcess>();
}

}  // namespace orvante
