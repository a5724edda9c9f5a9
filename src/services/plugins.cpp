// Loading the programs' plug-ins (plugins.h).
#include "services/plugins.h"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#include "base/errors.h"

namespace orvante {

namespace fs = std::filesystem;

namespace {

// The folders that may hold a plug-in, in the order they are searched: the program's own
// folder (a build tree), then the library folder of its installation.
std::vector<fs::path> PluginFolders() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = program.parent_path();
  return {folder, (folder / ORVANTE_PLUGIN_FROM_BINDIR).lexically_normal()};
}

}  // namespace

TLoadedPlugin LoadPlugin(const std::string& fileName, int mode, const std::string& needs,
                         const std::string& package) {
  std::string searched;
  for (const fs::path& folder : PluginFolders()) {
    const fs::path path = folder / fileName;
    searched += (searched.empty() ? "" : ", ") + path.string();
    if (!fs::exists(path)) continue;
    void* handle = ::dlopen(path.c_str(), mode);
    if (handle == nullptr) throw EOrvanteError("Cannot load " + path.string() + ": " + ::dlerror());
    return {handle, path};
  }
  throw EOrvanteError(needs + " need the plug-in " + fileName +
                      ", which is not installed (searched " + searched + "; Debian package " +
                      package + ")");
}

void* PluginSymbol(const TLoadedPlugin& plugin, const char* name) {
  void* symbol = ::dlsym(plugin.Handle, name);
  if (symbol == nullptr) throw EOrvanteError(plugin.Path.string() + " has no entry point " + name);
  return symbol;
}

}  // namespace orvante
