// Loading the terrain commands' plug-in (terrain_plugin.h).
#include "cli/terrain_plugin.h"

#include <dlfcn.h>

#include "services/plugins.h"

namespace orvante::cli {

const TTerrainPlugin& TerrainPlugin() {
  static const TTerrainPlugin plugin = [] {
    // Local symbols: the plug-in carries its own copy of the engine code it uses.
    const TLoadedPlugin loaded = LoadPlugin(terrain::TerrainPluginFileName, RTLD_NOW | RTLD_LOCAL,
                                            "orvante delineate and orvante map", "orvante-terrain");
    return TTerrainPlugin{
        reinterpret_cast<terrain::TDelineateEntry>(PluginSymbol(loaded, terrain::DelineateSymbol)),
        reinterpret_cast<terrain::TMapEntry>(PluginSymbol(loaded, terrain::MapSymbol))};
  }();
  return plugin;
}

}  // namespace orvante::cli
