// The entry points of the plug-in orvante-terrain.so (terrain_commands.h).
#include "terrain/terrain_commands.h"

extern "C" void OrvanteDelineate(const orvante::terrain::TDelineateOptions& options, bool quiet) {
  orvante::terrain::Delineate(options, quiet);
}

extern "C" void OrvanteMap(const orvante::terrain::TMapOptions& options, bool quiet) {
  orvante::terrain::Map(options, quiet);
}
