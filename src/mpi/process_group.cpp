// Joining the processes of an ensemble: this process alone, or the MPI job through the plug-in
// (process_group.h, services/plugins.h).
#include "mpi/process_group.h"

#include <dlfcn.h>

#include <cstdlib>

#include "services/plugins.h"

namespace orvante {

bool StartedByMpiLauncher() {
  for (const char* variable : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"}) {
    if (std::getenv(variable) != nullptr) return true;
  }
  return false;
}

std::unique_ptr<TProcessGroup> JoinProcessGroup() {
  if (!StartedByMpiLauncher()) return std::make_unique<TSingleProcess>();
  // Global symbols: the MPI library loads components of its own that bind to it.
  const TLoadedPlugin plugin =
      LoadPlugin(MpiPluginFileName, RTLD_NOW | RTLD_GLOBAL,
                 "Ensembles under an MPI launcher (mpirun)", "orvante-mpi");
  const auto join = reinterpret_cast<TJoinMpiGroup>(PluginSymbol(plugin, JoinMpiGroupSymbol));
  return std::unique_ptr<TProcessGroup>(join());
}

}  // namespace orvante
