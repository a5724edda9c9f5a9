// Joining the processes of an ensemble: this process alone, or the MPI job through the plug-in
// (process_group.h), found beside the program or in its installation's library folder.
#include "mpi/process_group.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/errors.h"

namespace orvante {

namespace fs = std::filesystem;

namespace {

// The folders that may hold the plug-in, in the order they are searched: the program's own
// folder (a build tree), then the library folder of its installation.
std::vector<fs::path> PluginFolders() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = program.parent_path();
  return {folder, (folder / ORVANTE_PLUGIN_FROM_BINDIR).lexically_normal()};
}

}  // namespace

bool StartedByMpiLauncher() {
  for (const char* variable : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"}) {
    if (std::getenv(variable) != nullptr) return true;
  }
  return false;
}

std::unique_ptr<TProcessGroup> JoinProcessGroup() {
  if (!StartedByMpiLauncher()) return std::make_unique<TSingleProcess>();
  std::string searched;
  for (const fs::path& folder : PluginFolders()) {
    const fs::path plugin = folder / MpiPluginFileName;
    searched += (searched.empty() ? "" : ", ") + plugin.string();
    if (!fs::exists(plugin)) continue;
    // Global symbols: the MPI library loads components of its own that bind to it.
    void* library = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
      throw EOrvanteError("Cannot load " + plugin.string() + ": " + ::dlerror());
    const auto join = reinterpret_cast<TJoinMpiGroup>(::dlsym(library, JoinMpiGroupSymbol));
    if (join == nullptr) {
      throw EOrvanteError(plugin.string() + " has no entry point " + JoinMpiGroupSymbol);
    }
    return std::unique_ptr<TProcessGroup>(join());
  }
  throw EOrvanteError(
      "This program was started by an MPI launcher, but its MPI support is not installed "
      "(searched " +
      searched + "; Debian package orvante-mpi)");
}

}  // namespace orvante
