// Reading rasters and vector maps for the terrain commands through GDAL/OGR: the elevation
// model and the soil and land-use class maps, each sampled on the cells of the elevation model.
#pragma once

#include <gdal_priv.h>

#include <memory>
#include <string>
#include <vector>

#include "terrain/grid.h"

namespace orvante::terrain {

// A GDAL dataset closed when its handle goes.
struct TDatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using TDataset = std::unique_ptr<GDALDataset, TDatasetCloser>;

// Registers GDAL's drivers; safe to call more than once.
void RegisterGdal();

// Reads band 1 of the raster at path (GeoTIFF, ASCII grid, any raster GDAL reads) as an
// elevation model [m]. Raises EInOutError naming the file when it cannot be read, when its
// coordinate system is geographic or not in metres (reproject it), when its cells are rotated
// or not square. A file without a coordinate system is taken to be in metres.
TDem ReadDem(const std::string& path);

// The class of every cell of frame from the map at path: a raster (band 1, the integer value
// at the cell centre, written in decimal) or a vector layer (the first layer; each cell takes
// the value of the field `field`, or of the first field when empty, of the polygon that holds
// its centre). A cell outside the map or on its nodata gets an empty class. Raises
// EInOutError when the map cannot be read, names no such field, or has a coordinate system
// other than frame's.
std::vector<std::string> ReadClassMap(const std::string& path, const TGridFrame& frame,
                                      const std::string& field);

}  // namespace orvante::terrain
