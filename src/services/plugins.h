// Plug-ins of the programs: shared libraries loaded with dlopen only when a command needs them
// (the MPI process group, the terrain commands), so that the libraries they link (MPI, GDAL)
// are not loaded by every run. A plug-in is searched beside the program (a build tree), then
// in the private library folder of its installation (lib/<multiarch triplet>/orvante).
#pragma once

#include <filesystem>
#include <string>

namespace orvante {

struct TLoadedPlugin {
  void* Handle = nullptr;
  std::filesystem::path Path;
};

// Loads the plug-in fileName with the dlopen flags mode; it is never unloaded. needs names what
// needs it and package the Debian package that installs it, for the message. Raises
// EOrvanteError naming the places searched when it is nowhere, and dlopen's reason when it
// cannot be loaded.
TLoadedPlugin LoadPlugin(const std::string& fileName, int mode, const std::string& needs,
                         const std::string& package);

// The address of the plug-in's symbol name; raises EOrvanteError when it has none.
void* PluginSymbol(const TLoadedPlugin& plugin, const char* name);

}  // namespace orvante
