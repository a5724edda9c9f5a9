// The terrain commands' plug-in (terrain/terrain_commands.h), loaded the first time a terrain
// command runs.
#pragma once

#include "terrain/terrain_commands.h"

namespace orvante::cli {

struct TTerrainPlugin {
  terrain::TDelineateEntry Delineate = nullptr;
  terrain::TMapEntry Map = nullptr;
};

// The plug-in's entry points; raises EOrvanteError naming the places searched when it is not
// installed (Debian package orvante-terrain) or lacks an entry point.
const TTerrainPlugin& TerrainPlugin();

}  // namespace orvante::cli
