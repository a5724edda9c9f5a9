// The outputs of `orvante delineate`: the catchment file the readers read, and a GeoPackage
// of the elements (layer "planes": a polygon per plane; layer "channels": a line per channel
// through its cell centres down to the cell below it), each with its element number, kind,
// area and the 47 values of its row.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/catchment.h"
#include "terrain/abstraction.h"
#include "terrain/grid.h"

namespace orvante::terrain {

// The catchment text: title, header, column titles and one row per element.
std::string CatchmentText(const std::string& title, const TCatchmentRec& header,
                          const std::vector<TElement>& rows);

// Writes the GeoPackage at path (replacing a file there). Raises EInOutError naming the file
// when GDAL cannot write it.
void WriteElementGeometries(const std::filesystem::path& path, const TGridFrame& frame,
                            const TAbstraction& abstraction, const std::vector<TElement>& rows);

}  // namespace orvante::terrain
